// Shared set-up for tests that open SDL audio: the dummy driver (it consumes
// audio at real-time pace, no sound card needed), nothing installed, and the
// choice word fed to stdin from a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "mixer/voice_bank.h"
#include "stream/front.h"
#include "stream/output.h"
#include "stream/query.h"
#include "stream/schedule.h"
#include "stream/scope.h"
#include "stream/sdl/sdl_output.h"
#include "stream/sdl/select.h"

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override { use_driver("dummy"); }

    void TearDown() override {
        SDL_CloseAudio();
        SDL_Quit();
        std::fclose(std::fopen(input_path().c_str(), "w"));
    }

    // Audio is shut down first so that the next open reads SDL_AUDIODRIVER anew.
    static void use_driver(const char* name) {
        SDL_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", name, 1);
        output_driver = OutputDriver{};
        voice_bank.ops = VoiceOps{};
        device_name = "";
        device_error = "";
    }

    // What the next snd_select_output reads.
    static void feed_stdin(const std::string& text) {
        std::FILE* f = std::fopen(input_path().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ASSERT_NE(std::freopen(input_path().c_str(), "rb", stdin), nullptr);
    }

    static std::string input_path() {
        return ::testing::TempDir() + "glim_front_stdin_" + std::to_string(getpid());
    }

    static bool nothing_installed() {
        return output_driver.close == nullptr && output_driver.stop == nullptr &&
               output_driver.start == nullptr && output_driver.spare == nullptr &&
               output_driver.reset == nullptr && voice_bank.ops.set_master_volume == nullptr &&
               voice_bank.ops.define_sample == nullptr;
    }
};
