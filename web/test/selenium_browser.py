"""What the two engines driven through Selenium's WebDriver client
(Chromium and WebKitGTK) share."""
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from browser import Browser


class SeleniumBrowser(Browser):
    driver = None

    def evaluate(self, expression):
        return self.driver.execute_script(f"return ({expression});")

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()

    def move_pointer(self, element_id, dx, dy):
        element = self.driver.find_element(By.ID, element_id)
        ActionChains(self.driver).move_to_element_with_offset(element, dx, dy).perform()

    def press(self, key):
        ActionChains(self.driver).key_down(key).key_up(key).perform()

    def screenshot(self, element_id=None):
        if element_id is None:
            return self.driver.get_screenshot_as_png()
        return self.driver.find_element(By.ID, element_id).screenshot_as_png

    def quit_driver(self):
        driver, self.driver = self.driver, None
        if driver is not None:
            try:
                driver.quit()
            except Exception:
                pass  # the caller kills what is left
