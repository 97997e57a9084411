#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the demo and runs it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
echo "Built into build/:" >&2
ls build | grep -v -E '^(CMake|cmake_|Makefile|CTest|Testing|DartConfiguration|tests|bench|demo|mesh|replayer|sound|tools)' >&2 || true
