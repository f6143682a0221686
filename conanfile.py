"""Conan 2 recipe of kavendil: the module, its header and its CMake package.

    conan create .            builds the module alone (no tools, tests or
                              packages) and runs test_package/

Consumers use find_package(kavendil CONFIG) and the target kavendil::kavendil
(through CMakeDeps); KAVENDIL_MODULE_FILE in the project's own CMake package
(lib/cmake/kavendil) serves hosts that load the module at run time.
"""

import glob
import os
import re

from conan import ConanFile
from conan.tools.cmake import CMake, CMakeToolchain, cmake_layout
from conan.tools.files import copy, load


class KavendilConan(ConanFile):
    name = "kavendil"
    license = "MIT"
    description = "Physical properties of a nitrogen-oxygen gas mixture: a module with five C exports"
    topics = ("thermodynamics", "properties", "nitrogen", "oxygen")
    package_type = "shared-library"
    settings = "os", "arch", "compiler", "build_type"

    def set_version(self):
        cmakelists = load(self, os.path.join(self.recipe_folder, "CMakeLists.txt"))
        self.version = re.search(r"project\(\s*kavendil\s+VERSION\s+([0-9.]+)", cmakelists).group(1)

    def export_sources(self):
        # The source tree without build folders, git data or this recipe's test.
        copy(self, "*", self.recipe_folder, self.export_sources_folder,
             excludes=("build/*", ".git", ".git/*", ".cache/*", "test_package/*", ".venv*", "*/__pycache__/*"))

    def layout(self):
        cmake_layout(self)

    def generate(self):
        toolchain = CMakeToolchain(self)
        # The module alone: no evaluator, tests or CPack packages.
        for option in ("KAVENDIL_BUILD_TOOLS", "KAVENDIL_BUILD_TESTS", "KAVENDIL_PACKAGING", "BUILD_TESTING"):
            toolchain.cache_variables[option] = False
        toolchain.generate()

    def build(self):
        cmake = CMake(self)
        cmake.configure()
        cmake.build()

    def package(self):
        cmake = CMake(self)
        cmake.install()
        copy(self, "LICENSE", self.source_folder, os.path.join(self.package_folder, "licenses"))

    def package_info(self):
        self.cpp_info.set_property("cmake_file_name", "kavendil")
        self.cpp_info.set_property("cmake_target_name", "kavendil::kavendil")
        self.cpp_info.set_property("pkg_config_name", "kavendil")
        # The module is kavendil.so / kavendil.dll, without the usual "lib",
        # in the install tree's library folder (multiarch or not).
        if self.settings.os == "Windows":
            self.cpp_info.libs = ["kavendil"]
            self.cpp_info.bindirs = ["bin"]
        else:
            suffix = ".dylib" if self.settings.os == "Macos" else ".so"
            modules = glob.glob(os.path.join(self.package_folder, "lib", "**", "kavendil" + suffix), recursive=True)
            if modules:
                self.cpp_info.libdirs = [os.path.relpath(os.path.dirname(modules[0]), self.package_folder)]
            self.cpp_info.libs = ["kavendil" + suffix]
