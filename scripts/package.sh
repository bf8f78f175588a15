#!/usr/bin/env bash
# Installs what is needed, builds the program for release in build-package/ and writes
# its Debian package there: build-package/kvr4_<version>_<architecture>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh package
# Built as Debian builds its own packages: fortified, with the stack protector, read-only
# relocations bound at start-up, position-independent. Debian's flags alone choose the
# optimisation: the release type adds only NDEBUG, not its own -O3 after them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DKVR4_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package -j "$(nproc)"
(cd build-package && cpack -G DEB)
