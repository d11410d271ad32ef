#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/private_dir.h"
#include "scratch_dir.h"
#include "test_env.h"

namespace {

// Points the private folder's environment at a scratch folder for one test.
class PrivateDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CACHE_HOME");
    }
    ScratchDir dir;
    SavedEnvironment saved{"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"};
};

mode_t mode_of(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode;
}

TEST_F(PrivateDirTest, CreatedPrivateUnderEachLocation) {
    struct Case {
        const char* variable;
        const char* expected_tail;
    } cases[] = {
        {"XDG_RUNTIME_DIR", "/vardo"}, {"XDG_CACHE_HOME", "/vardo/run"}, {"HOME", "/.cache/vardo/run"}};
    for (const Case& c : cases) {
        ScratchDir base;
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CACHE_HOME");
        setenv(c.variable, base.path().c_str(), 1);
        std::string p = vd_private_dir();
        EXPECT_EQ(p, base.path() + c.expected_tail) << c.variable;
        EXPECT_TRUE(S_ISDIR(mode_of(p)));
        EXPECT_EQ(mode_of(p) & 0777, 0700u) << c.variable;
        EXPECT_EQ(vd_private_dir(), p);  // a second call finds it fine
    }
}

TEST_F(PrivateDirTest, UnsafeFolderIsRefused) {
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    mkdir(dir.file("vardo").c_str(), 0755);
    chmod(dir.file("vardo").c_str(), 0755);
    EXPECT_EQ(vd_private_dir(), "");  // others may read it

    rmdir(dir.file("vardo").c_str());
    mkdir(dir.file("elsewhere").c_str(), 0700);
    symlink(dir.file("elsewhere").c_str(), dir.file("vardo").c_str());
    EXPECT_EQ(vd_private_dir(), "");  // a link, even to a good folder
}

TEST_F(PrivateDirTest, NewFilesAreNeverOpenedThroughALinkOrOverAnOldFile) {
    std::string target = dir.write("target", "keep");
    std::string link = dir.file("link");
    symlink(target.c_str(), link.c_str());
    EXPECT_LT(vd_create_new_file(link.c_str(), 0600), 0);
    EXPECT_LT(vd_create_new_file(target.c_str(), 0600), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(ScratchDir::read(target), "keep");
    int fd = vd_create_new_file(dir.file("fresh").c_str(), 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    close(fd);

    std::string temp;
    fd = vd_create_temp_file(dir.path().c_str(), "tool.", &temp);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(temp.rfind(dir.file("tool."), 0), 0u);
    EXPECT_EQ(mode_of(temp) & 0777, 0600u);
}

TEST_F(PrivateDirTest, ReplaceIsAtomicKeepsModeAndReplacesALinkNotItsTarget) {
    std::string path = dir.write("cfg", "old");
    chmod(path.c_str(), 0604);
    ASSERT_TRUE(vd_replace_file(path.c_str(), "new", 3));
    EXPECT_EQ(ScratchDir::read(path), "new");
    EXPECT_EQ(mode_of(path) & 0777, 0604u);

    std::string target = dir.write("target", "keep");
    std::string link = dir.file("link");
    symlink(target.c_str(), link.c_str());
    ASSERT_TRUE(vd_replace_file(link.c_str(), "data", 4));
    EXPECT_EQ(ScratchDir::read(target), "keep");
    EXPECT_FALSE(S_ISLNK(mode_of(link)));
    EXPECT_EQ(ScratchDir::read(link), "data");

    EXPECT_FALSE(vd_replace_file(dir.file("no/folder/x").c_str(), "x", 1));
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);  // no temporary left behind
}

}  // namespace
