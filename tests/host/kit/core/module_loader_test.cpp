// Loading the module by path: the built module with its export, and a path
// that does not load, named in the error.
#include "appdetail/hostkit/module_loader.h"

#include <gtest/gtest.h>

#include "support/module_loader.h"

namespace {

using appdetail::hostkit::LoadedModule;

TEST(LoadedModule, LoadsTheBuiltModuleAndFindsItsExport) {
    const LoadedModule module(testing_support::BuiltModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    EXPECT_TRUE(module.error().empty());
    EXPECT_EQ(module.path(), testing_support::BuiltModulePath());
    EXPECT_NE(module.factory(), nullptr);
    EXPECT_EQ(module.Symbol(kCreateServiceObjectName), reinterpret_cast<void*>(module.factory()));
    EXPECT_EQ(module.Symbol("NoSuchExport"), nullptr);
}

TEST(LoadedModule, NamesThePathThatDoesNotLoad) {
    for (const char* path : {"no-such-module.bin", "no-such-folder/no-such-module.bin"}) {
        SCOPED_TRACE(path);
        const LoadedModule module(path);
        EXPECT_FALSE(module.loaded());
        EXPECT_EQ(module.factory(), nullptr);
        EXPECT_EQ(module.Symbol(kCreateServiceObjectName), nullptr);
        const std::string start = std::string("cannot load the module '") + path + "': ";
        EXPECT_EQ(module.error().substr(0, start.size()), start);
        EXPECT_GT(module.error().size(), start.size()) << "the system's reason follows";
    }
}

}  // namespace
