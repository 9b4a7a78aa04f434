#!/usr/bin/env python3
"""Installs a vellix build tree into a temporary prefix, checks what is
installed, and builds and runs two programs against it: one in C with the
flags from pkg-config, one in C++ with find_package and vellix.hpp, each
linked against the shared and the static library.

With --subdirectory SOURCE it instead builds the same two programs in a
project that adds the vellix sources with add_subdirectory, with Make when
it is there, and with GoogleTest made impossible to find."""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def run(cmd, env=None, cwd=None):
    done = subprocess.run(cmd, env=env, cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)
    if done.returncode != 0:
        raise Failure("command failed (%d): %s\n%s" % (done.returncode, " ".join(cmd),
                                                      done.stdout.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def expect(cond, message):
    if not cond:
        raise Failure(message)


def run_program(path, env=None):
    out = run([path], env=env)
    expect(out == "ok\n", "%s printed %r" % (path, out))


def check_layout(prefix, version):
    pcs = glob.glob(os.path.join(prefix, "**", "pkgconfig", "vellix.pc"), recursive=True)
    expect(len(pcs) == 1, "vellix.pc not installed once: %r" % pcs)
    libdir = os.path.dirname(os.path.dirname(pcs[0]))
    for rel in ("bin/vellix", "include/vellix.h", "include/vellix.hpp",
                "share/man/man1/vellix.1", "share/man/man3/vellix.3"):
        expect(os.path.isfile(os.path.join(prefix, rel)), rel + " not installed")
    for name in ("libvellix.a", "libvellix.so", "libvellix.so.0", "libvellix.so." + version,
                 "cmake/vellix/vellixConfig.cmake", "cmake/vellix/vellixConfigVersion.cmake"):
        expect(os.path.exists(os.path.join(libdir, name)), name + " not in " + libdir)

    for section in ("1", "3"):
        with open(os.path.join(prefix, "share/man/man%s/vellix.%s" % (section, section))) as f:
            page = f.read()
        expect(page.startswith('.TH "VELLIX" "%s" "" "vellix %s"' % (section, version)),
               "title line of vellix.%s: %r" % (section, page[:80]))
        expect(".SH\nNAME\n" in page and ".SH\nSEE ALSO\n" in page,
               "vellix.%s lacks its sections" % section)
        if shutil.which("groff"):
            warnings = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", f.name],
                                      capture_output=True, text=True).stderr
            expect(warnings == "", "groff warns about vellix.%s: %s" % (section, warnings))

    tool = os.path.join(prefix, "bin", "vellix")
    expect(run([tool, "--version"]) == "vellix %s\n" % version, "installed tool's version")
    done = subprocess.run([tool], input=b"# x\n", capture_output=True)
    expect(done.stdout == b"<h1>x</h1>\n", "installed tool converts: %r" % done.stdout)
    return libdir


def build_c(args, prefix, libdir, work, sanitize):
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(libdir, "pkgconfig"))
    expect(run(["pkg-config", "--modversion", "vellix"], env=env).strip() == args.version,
           "pkg-config version")
    cflags = run(["pkg-config", "--cflags", "vellix"], env=env).split()
    libs = run(["pkg-config", "--libs", "vellix"], env=env).split()
    expect("-I" + os.path.join(prefix, "include") in cflags, "pkg-config --cflags: %r" % cflags)
    source = os.path.join(HERE, "c", "main.c")
    obj = os.path.join(work, "main.o")
    run([args.cc, "-std=c99", "-Wall", "-Wextra", "-Werror"] + sanitize + cflags +
        ["-c", source, "-o", obj])
    # Linked by the C compiler alone: the library needs no C++ runtime. A
    # sanitized library does, for the C++ half of the sanitizer runtime, so
    # the C++ driver links it then.
    link = [args.cxx] if sanitize else [args.cc]
    shared = os.path.join(work, "c_shared")
    run(link + sanitize + [obj, "-o", shared] + libs)
    run_program(shared, env=dict(os.environ, LD_LIBRARY_PATH=libdir))
    static = os.path.join(work, "c_static")
    run(link + sanitize + [obj, os.path.join(libdir, "libvellix.a"), "-o", static])
    run_program(static)


def build_cpp(args, prefix, work, sanitize):
    build = os.path.join(work, "cpp")
    flags = " ".join(sanitize)
    run([args.cmake, "-S", os.path.join(HERE, "cpp"), "-B", build, "-G", args.generator,
         "-DCMAKE_PREFIX_PATH=" + prefix, "-DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF",
         "-DCMAKE_CXX_COMPILER=" + args.cxx, "-DCMAKE_BUILD_TYPE=" + (args.config or "Release"),
         "-DCMAKE_CXX_FLAGS=" + flags, "-DCMAKE_EXE_LINKER_FLAGS=" + flags])
    run([args.cmake, "--build", build])
    for kind in ("shared", "static"):
        run_program(os.path.join(build, "consumer_" + kind))


def build_as_subdirectory(args, work):
    build = os.path.join(work, "build")
    generator = "Unix Makefiles" if shutil.which("make") else args.generator
    # Tests asked for but GoogleTest missing: a message, not a failure.
    out = run([args.cmake, "-S", os.path.join(HERE, "subdirectory"), "-B", build,
               "-G", generator, "-DVELLIX_SOURCE_DIR=" + args.subdirectory,
               "-DCMAKE_C_COMPILER=" + args.cc, "-DCMAKE_CXX_COMPILER=" + args.cxx,
               "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", "-DVELLIX_BUILD_TESTS=ON"])
    expect("GoogleTest was not found, so the tests are not built" in out,
           "no message about the missing GoogleTest:\n" + out)
    run([args.cmake, "--build", build, "--parallel", "6"])
    for program in ("consumer_c", "consumer_cpp"):
        run_program(os.path.join(build, program))


def main():
    p = argparse.ArgumentParser()
    for name in ("build-dir", "config", "cmake", "generator", "cc", "cxx", "sanitize", "version",
                 "subdirectory"):
        p.add_argument("--" + name, default="")
    args = p.parse_args()
    if args.subdirectory:
        work = tempfile.mkdtemp(prefix="vellix-subdirectory-")
        try:
            build_as_subdirectory(args, work)
        except Failure as e:
            print("FAILED: %s" % e)
            return 1
        finally:
            shutil.rmtree(work, ignore_errors=True)
        print("add_subdirectory consumer: ok")
        return 0
    # Consumers of a sanitized library must carry the sanitizer runtime.
    sanitize = (["-fsanitize=" + args.sanitize, "-fno-sanitize-recover=all"]
                if args.sanitize else [])

    work = tempfile.mkdtemp(prefix="vellix-install-")
    try:
        prefix = os.path.join(work, "prefix")
        cmd = [args.cmake, "--install", args.build_dir, "--prefix", prefix]
        if args.config:
            cmd += ["--config", args.config]
        run(cmd)
        libdir = check_layout(prefix, args.version)
        build_c(args, prefix, libdir, work, sanitize)
        build_cpp(args, prefix, work, sanitize)
    except Failure as e:
        print("FAILED: %s" % e)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("install and consumers: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
