"""cmake --install puts the package satlink into the site directory under the
prefix, where the interpreter imports it away from the build tree; the .deb
holds it at Debian's place."""

import os
import shutil
import subprocess
import sys
import tempfile

import pytest

BUILD = os.environ.get("SATLINK_BUILD_DIR")
PACKAGE_FILES = ["__init__.py", "_errors.py", "_times.py", "satvis.py", "chansim.py"]


# The build tools run without the sanitizer build's preloaded runtimes,
# which are for the interpreter that loads the sanitized extensions.
TOOL_ENVIRONMENT = {k: v for k, v in os.environ.items() if k not in ("LD_PRELOAD", "ASAN_OPTIONS")}


@pytest.fixture(scope="module")
def build():
    if not BUILD:
        pytest.fail("SATLINK_BUILD_DIR names the build folder (CTest sets it)")
    return BUILD


def test_installed_package_imports_and_runs(build, tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL, env=TOOL_ENVIRONMENT)
    site = prefix / "lib" / "python3" / "dist-packages"
    names = os.listdir(site / "satlink")
    assert all(f in names for f in PACKAGE_FILES)
    assert any(f.startswith("_satlink.") and f.endswith(".so") for f in names)
    assert any(f.startswith("_chansim.") and f.endswith(".so") for f in names)
    code = ("import satlink, satlink.satvis as s; print(satlink.__file__); "
            "e = s.element_set('1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836', "
            "'2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550'); "
            "print(len(s.passes(e, s.Site(52, 4.5, 10), '2006-06-26T00:00:00Z', '2006-06-27T00:00:00Z', 5)))")
    env = dict(os.environ, PYTHONPATH=str(site))
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, env=env, cwd=str(tmp_path),
                          check=True)
    where, count = done.stdout.decode().split()
    assert where.startswith(str(site)) and count == "6"
    example = os.path.join(os.environ.get("SATLINK_SOURCE_DIR", ""), "examples", "uncoded-gauss", "diplom.ini")
    code = ("import sys, satlink.chansim as c; print(c._chansim.__file__); "
            "print(c.Link.from_file(sys.argv[1], set={'M': 100}).run().blocks)")
    done = subprocess.run([sys.executable, "-c", code, example], capture_output=True, env=env, cwd=str(tmp_path))
    assert done.returncode == 0, done.stderr
    where, blocks = done.stdout.decode().split()
    assert where.startswith(str(site)) and blocks == "100"


@pytest.mark.skipif(not shutil.which("dpkg-deb"), reason="dpkg-deb is not installed")
def test_the_debian_package_holds_the_module(build):
    with tempfile.TemporaryDirectory(prefix="satlink-cpack-") as out:
        subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build, "CPackConfig.cmake")],
                       check=True, stdout=subprocess.DEVNULL, env=TOOL_ENVIRONMENT)
        deb = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(deb) == 1
        listing = subprocess.run(["dpkg-deb", "-c", os.path.join(out, deb[0])], stdout=subprocess.PIPE,
                                 check=True, env=TOOL_ENVIRONMENT).stdout.decode()
    for f in PACKAGE_FILES:
        assert "./usr/lib/python3/dist-packages/satlink/" + f in listing
    assert "./usr/lib/python3/dist-packages/satlink/_satlink.cpython-" in listing
    assert "./usr/lib/python3/dist-packages/satlink/_chansim.cpython-" in listing
