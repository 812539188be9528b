"""Where `cmake --install` puts the package: the folder, relative to the
install prefix given as the only argument, that this interpreter's own
sysconfig names for packages installed under that prefix.

- the prefix of the virtual environment this interpreter runs in: its
  "venv" scheme;
- the user base (~/.local): the "user" scheme;
- a prefix the default scheme reaches through folders of its own (Debian's
  posix_local scheme puts {base}/local/lib/pythonX.Y/dist-packages, so for
  /usr/local this is lib/pythonX.Y/dist-packages);
- the interpreter's own prefix, where the distribution has a scheme for it
  (Debian's deb_system: lib/python3/dist-packages);
- any other prefix: the posix_prefix scheme (lib/pythonX.Y/site-packages).
"""
import os
import site
import sys
import sysconfig


def platlib(scheme, base):
    return sysconfig.get_path("platlib", scheme,
                              vars={"base": base, "platbase": base, "userbase": base})


def install_dir(prefix):
    prefix = os.path.normpath(os.path.abspath(prefix))
    schemes = sysconfig.get_scheme_names()
    if sys.prefix != sys.base_prefix and prefix == os.path.normpath(sys.prefix):
        return os.path.relpath(platlib("venv", prefix), prefix)
    user = site.getuserbase()
    if user and prefix == os.path.normpath(user):
        return os.path.relpath(platlib(sysconfig.get_preferred_scheme("user"), prefix), prefix)
    default = sysconfig.get_default_scheme()
    marker = os.sep + "@base@"
    lead = os.path.relpath(platlib(default, marker), marker).split(os.sep)
    tail = prefix.split(os.sep)
    for k in range(len(lead) - 1, 0, -1):
        if tail[-k:] == lead[:k]:
            return os.path.join(*lead[k:])
    if prefix == os.path.normpath(sys.base_prefix) and "deb_system" in schemes:
        return os.path.relpath(platlib("deb_system", prefix), prefix)
    return os.path.relpath(platlib("posix_prefix", prefix), prefix)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: install_dir.py PREFIX")
    print(install_dir(sys.argv[1]))
