#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds each (default 60).
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
# Builds the targets with clang, libFuzzer, ASan and UBSan in build-fuzz/, seeds
# corpora from the conformance examples, and stops with an error on a finding;
# the failing input is left in fuzz/artifacts/.
# FUZZ_BUILD, FUZZ_CORPUS and FUZZ_ARTIFACTS choose other directories, and
# FUZZ_FLAGS adds libFuzzer flags (e.g. "-fork=4"), for runs side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(render feed tree roundtrip)
build=${FUZZ_BUILD:-build-fuzz}
corpus=${FUZZ_CORPUS:-fuzz/corpus}
artifacts=${FUZZ_ARTIFACTS:-fuzz/artifacts}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELLIX_BUILD_FUZZ=ON -DVELLIX_SANITIZE=address,undefined -DVELLIX_BUILD_TESTS=OFF -DVELLIX_WERROR=ON \
  -DVELLIX_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" >/dev/null

[ -d "$corpus/render" ] || python3 fuzz/make_corpus.py tests/data/commonmark-0.30-examples.json "$corpus"
mkdir -p "$artifacts"

for t in "${targets[@]}"; do
  echo "== fuzz_$t for ${seconds}s"
  mkdir -p "$corpus/$t"
  log="$artifacts/$t.log"
  # The exit status counts, not only the artifacts: a fuzzer that cannot
  # start, or dies without writing an input, is a failure too.
  rc=0
  # shellcheck disable=SC2086
  "$build"/fuzz/fuzz_"$t" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -dict=fuzz/markdown.dict -artifact_prefix="$artifacts/$t-" -print_final_stats=1 \
    ${FUZZ_FLAGS:-} "$corpus/$t" tests/regressions/"$t" >"$log" 2>&1 || rc=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|==|SUMMARY|stat::|ERROR)' "$log" || true
  if ((rc != 0)) || compgen -G "$artifacts/$t-*" >/dev/null; then
    echo "fuzz_$t failed (exit status $rc); see $log and: $(ls "$artifacts/$t-"* 2>/dev/null)"
    exit 1
  fi
done
