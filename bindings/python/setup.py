# The native part, built from vcbend's own sources in the checkout this
# folder sits in (the list is vcbend/in_memory_sources.txt), with the
# project's rule for doubles: no contraction into fused multiply-adds, no
# value-changing optimisation; -O3 as the program is built.
import glob
import os
import shutil

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension
from setuptools import setup

os.chdir(os.path.dirname(os.path.abspath(__file__)))

here = os.path.dirname(os.path.abspath(__file__))
checkout = os.path.dirname(os.path.dirname(here))


def shared_sources():
    """The listed files, copied below _shared/ by their paths in the
    checkout (setuptools takes only paths inside this folder); the .cpp
    files among them."""
    listing = os.path.join(checkout, "vcbend", "in_memory_sources.txt")
    if not os.path.exists(listing):
        raise SystemExit("vcbend: this folder builds only inside vcbend's checkout (no " + listing + ")")
    sources = []
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line and not line.startswith("#"):
                for source in sorted(glob.glob(os.path.join(checkout, line))):
                    copy = "_shared/" + os.path.relpath(source, checkout)
                    os.makedirs(os.path.dirname(os.path.join(here, copy)), exist_ok=True)
                    shutil.copy2(source, os.path.join(here, copy))
                    if copy.endswith(".cpp"):
                        sources.append(copy)
    return sources


def openblas_openmp():
    """The folder of OpenBLAS's OpenMP build, where the program links it
    (Debian's libopenblas-dev), or None: the symmetric kernels are then
    Eigen's, and the results may differ from the program's within 1e-12."""
    import sysconfig

    arch = sysconfig.get_config_var("MULTIARCH") or ""
    folder = os.path.join("/usr/lib", arch, "openblas-openmp")
    return folder if arch and os.path.exists(os.path.join(folder, "libopenblas.so")) else None


openblas = openblas_openmp()
extension = Pybind11Extension(
    "vcbend._vcbend",
    [os.path.join("src", "module.cpp")] + shared_sources(),
    include_dirs=["_shared", "/usr/include/eigen3"],
    define_macros=[("VCBEND_OPENBLAS", "1" if openblas else "0")]
    + ([("VCBEND_OPENBLAS_LIBRARY", '"%s"' % os.path.join(openblas, "libopenblas.so"))] if openblas else []),
    cxx_std=20,
    extra_compile_args=["-O3", "-ffp-contract=off", "-fno-fast-math"],
)

# The files compiled side by side: VCBEND_BUILD_JOBS at a time, 4 unless set.
ParallelCompile("VCBEND_BUILD_JOBS", default=4).install()
setup(ext_modules=[extension])
