#!/usr/bin/env bash
# Set-up, build when needed, and start the standalone program.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/setup-debian.sh"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build/release" -j"$(nproc)" --target Vellodrin_Standalone

exec "$root/build/release/plugin/Vellodrin_artefacts/Release/Standalone/Vellodrin" "$@"
