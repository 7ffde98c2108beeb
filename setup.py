"""Builds the Python package with the project's own CMake.

pip install . and python3 -m build call this through setuptools.build_meta
(pyproject.toml); a source distribution carries the whole tree (MANIFEST.in),
so that a wheel built from it configures as one built from a checkout.
build_ext configures the source with CMake for the interpreter that runs
it, builds the extension target alone, and puts the
extension and the data files into the package, so that the installed
package finds its data beside itself (quentra/data). QUENTRA_CMAKE_ARGS adds
CMake arguments (split as a shell would); CMAKE_BUILD_PARALLEL_LEVEL, when
set, says how many compile jobs to run, otherwise one a processor.

Everything setuptools writes (build/, quentra.egg-info) goes to a temporary
folder, removed at the end, so the source tree is left as it was; ccache,
which the project's CMake uses when it is installed, makes a second build
quick all the same.
"""
import atexit
import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))


def project_version():
    # One place for the version: the project() call of CMakeLists.txt.
    with open(os.path.join(HERE, "CMakeLists.txt"), encoding="utf-8") as f:
        found = re.search(r"^project\(\s*Quentra\s+VERSION\s+([0-9][0-9.]*)", f.read(), re.MULTILINE)
    if not found:
        sys.exit("setup.py: no project(Quentra VERSION ...) line in CMakeLists.txt")
    return found.group(1)


def scratch_folder():
    folder = tempfile.mkdtemp(prefix="quentra-setup-")
    atexit.register(shutil.rmtree, folder, True)
    return folder


def cmake_source():
    """The source folder as CMake is to see it: CMake splits its lists (of
    sources, of include folders) at every ';', so a source folder whose path
    holds one is configured through a link to it whose path holds none."""
    if ";" not in HERE:
        return HERE
    link = os.path.join(scratch_folder(), "source")
    if ";" in link:
        sys.exit(f"setup.py: the source folder {HERE} holds a ';', at which CMake splits its lists, and so does "
                 f"the temporary folder {os.path.dirname(link)}: set TMPDIR to a folder whose path holds none")
    os.symlink(HERE, link)
    return link


class CMakeBuild(build_ext):
    """Builds quentra._core by CMake, in place of setuptools' compiler."""

    def run(self):
        if shutil.which("cmake") is None:
            sys.exit("setup.py: cmake is needed to build quentra (Debian: apt install cmake)")
        build_temp = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        if ";" in build_temp:
            sys.exit(f"setup.py: the build folder {build_temp} holds a ';', at which CMake splits its lists: "
                     "set TMPDIR to a folder whose path holds none")
        configure = ["cmake", "-S", cmake_source(), "-B", build_temp, "-DQUENTRA_BUILD_WINDOWS=OFF",
                     "-DQUENTRA_BUILD_TESTS=OFF", "-DCMAKE_BUILD_TYPE=Release",
                     "-DQUENTRA_BUILD_PYTHON=ON", f"-DPython3_EXECUTABLE={sys.executable}"]
        configure += shlex.split(os.environ.get("QUENTRA_CMAKE_ARGS", ""))
        build = ["cmake", "--build", build_temp, "--target", "quentra_python"]
        if not os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL"):
            build += ["--parallel", str(os.cpu_count() or 1)]
        for command in (configure, build):
            print(" ".join(shlex.quote(c) for c in command), flush=True)
            subprocess.run(command, check=True)

        package = os.path.join(build_temp, "python", "quentra")
        suffix = sysconfig.get_config_var("EXT_SUFFIX")
        module = os.path.join(package, "_core" + suffix)
        if not os.path.isfile(module):
            # The Python module is skipped when its headers are missing.
            sys.exit(f"setup.py: CMake built no {module}: is python3-dev (the headers of {sys.executable}) "
                     "and pybind11-dev installed? See the CMake output above")
        target = os.path.join(os.path.abspath(self.build_lib), "quentra")
        os.makedirs(target, exist_ok=True)
        shutil.copy2(module, os.path.join(target, os.path.basename(module)))
        # The data files, as the build keeps them beside its programs.
        data = os.path.join(target, "data")
        shutil.rmtree(data, ignore_errors=True)
        shutil.copytree(os.path.join(build_temp, "share", "quentra"), data)


def missing_wheel():
    """Why this interpreter has no wheel, and what to do. Debian's
    python3-wheel serves Debian's own interpreter, /usr/bin/python3, and the
    environments made from it with --system-site-packages; another one first
    on PATH (pyenv's, conda's) never sees it, however often it is installed."""
    text = (f"setup.py: building quentra needs the wheel package, which this interpreter, {sys.executable}, "
            "cannot import")
    debian_packages = "/usr/lib/python3/dist-packages"
    if sys.base_prefix != "/usr" or not os.path.isdir(debian_packages):
        return (f"{text}. It is not Debian's /usr/bin/python3 (it is the one in {sys.base_prefix}), so Debian's "
                f"python3-wheel is not for it: install wheel with its own pip ({sys.executable} -m pip install "
                "wheel), or use Debian's interpreter: /usr/bin/python3 -m venv --system-site-packages ENV, then "
                "ENV/bin/python -m pip install --no-build-isolation --no-index .")
    if debian_packages not in sys.path:
        return (f"{text}: this virtual environment does not see Debian's packages. Make it with "
                "/usr/bin/python3 -m venv --system-site-packages (and apt install python3-wheel), or install wheel "
                f"with its own pip ({sys.executable} -m pip install wheel)")
    return f"{text} (Debian: apt install python3-wheel)"


# Without wheel, setuptools says only "invalid command 'bdist_wheel'".
try:
    import wheel  # noqa: F401
except ImportError:
    if {"bdist_wheel", "dist_info"} & set(sys.argv[1:]):
        sys.exit(missing_wheel())

scratch = scratch_folder()
setup(
    version=project_version(),
    license="BSD-3-Clause",
    ext_modules=[Extension("quentra._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": os.path.join(scratch, "build")},
             "egg_info": {"egg_base": scratch}},
    zip_safe=False,
)
