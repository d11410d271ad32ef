#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/scratch_dir.h"
#include "common/directory.h"

namespace {

namespace fs = std::filesystem;

// A small tree: two files at the top, one in a sub-folder, one in an empty-named chain.
void make_tree(const ScratchDir& dir) {
    dir.write("src/a.txt", "a");
    dir.write("src/B.bin", "bb");
    dir.write("src/sub/c.txt", "ccc");
    fs::create_directories(dir.file("src/empty"));
}

TEST(CopyDirectory, CopiesTheTreeAndCountsFiles) {
    for (const char* suffix : {"", "/"}) {
        ScratchDir dir;
        make_tree(dir);
        int failures = -1;
        EXPECT_EQ(
            CopyDirectory((dir.file("src") + suffix).c_str(), (dir.file("dst") + suffix).c_str(), &failures),
            3);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(ScratchDir::read(dir.file("dst/sub/c.txt")), "ccc");
        EXPECT_TRUE(fs::is_directory(dir.file("dst/empty")));
        // A second copy overwrites.
        dir.write("src/a.txt", "changed");
        EXPECT_EQ(CopyDirectory(dir.file("src").c_str(), dir.file("dst").c_str()), 3);
        EXPECT_EQ(ScratchDir::read(dir.file("dst/a.txt")), "changed");
    }
}

TEST(CopyDirectory, MissingSourceCreatesTargetAndReportsIt) {
    ScratchDir dir;
    int failures = 0;
    EXPECT_EQ(CopyDirectory(dir.file("nothing").c_str(), dir.file("dst").c_str(), &failures), 0);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(fs::is_directory(dir.file("dst")));
}

TEST(CopyDirectory, RefusesATargetInsideItsSource) {
    ScratchDir dir;
    make_tree(dir);
    symlink(dir.file("src").c_str(), dir.file("alias").c_str());
    for (std::string target :
         {dir.file("src"), dir.file("src/sub/deeper"), dir.file("alias/new"), dir.file("src/../src/x")}) {
        int failures = 0;
        EXPECT_EQ(CopyDirectory(dir.file("src").c_str(), target.c_str(), &failures), -1) << target;
        EXPECT_EQ(failures, 1);
    }
    EXPECT_FALSE(fs::exists(dir.file("src/sub/deeper")));
    EXPECT_EQ(CopyDirectory(dir.file("src").c_str(), dir.file("srcx").c_str()),
              3);  // a mere name prefix is fine
}

TEST(CopyDirectory, NeverFollowsDirectoryLinksAndSkipsSpecialFiles) {
    ScratchDir dir;
    make_tree(dir);
    dir.write("outside/secret.txt", "s");
    symlink(dir.file("outside").c_str(), dir.file("src/link_dir").c_str());
    symlink(dir.file("src/a.txt").c_str(), dir.file("src/link_file").c_str());
    mkfifo(dir.file("src/pipe").c_str(), 0600);
    int failures = 0;
    EXPECT_EQ(CopyDirectory(dir.file("src").c_str(), dir.file("dst").c_str(), &failures), 4);
    EXPECT_EQ(failures, 2);  // the directory link and the FIFO
    EXPECT_FALSE(fs::exists(dir.file("dst/link_dir")));
    EXPECT_FALSE(fs::exists(dir.file("dst/pipe")));
    EXPECT_EQ(ScratchDir::read(dir.file("dst/link_file")), "a");
}

TEST(CopyDirectory, UnreadableFileIsNotCounted) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ScratchDir dir;
    make_tree(dir);
    chmod(dir.file("src/a.txt").c_str(), 0);
    int failures = 0;
    EXPECT_EQ(CopyDirectory(dir.file("src").c_str(), dir.file("dst").c_str(), &failures), 2);
    EXPECT_EQ(failures, 1);
}

TEST(DeleteDirectory, EmptiesOrRemovesTheTree) {
    struct Case {
        int remove_top;
        bool top_remains;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        for (const char* suffix : {"", "/"}) {
            ScratchDir dir;
            make_tree(dir);
            int failures = -1;
            EXPECT_EQ(DeleteDirectory((dir.file("src") + suffix).c_str(), c.remove_top, &failures), 3);
            EXPECT_EQ(failures, 0);
            EXPECT_EQ(fs::exists(dir.file("src")), c.top_remains);
            if (c.top_remains) {
                EXPECT_TRUE(fs::is_empty(dir.file("src")));
            }
        }
    }
}

TEST(DeleteDirectory, DeletesLinksNotWhatTheyPointTo) {
    ScratchDir dir;
    make_tree(dir);
    dir.write("outside/keep.txt", "k");
    symlink(dir.file("outside").c_str(), dir.file("src/link_dir").c_str());
    EXPECT_EQ(DeleteDirectory(dir.file("src").c_str(), 1), 4);  // three files and the link
    EXPECT_EQ(ScratchDir::read(dir.file("outside/keep.txt")), "k");
    symlink(dir.file("outside").c_str(), dir.file("top_link").c_str());
    EXPECT_EQ(DeleteDirectory(dir.file("top_link").c_str(), 0), 0);
    EXPECT_TRUE(fs::exists(dir.file("outside/keep.txt")));
    EXPECT_EQ(DeleteDirectory(dir.file("missing").c_str(), 1), 0);
}

TEST(ListFiles, ListsMatchingNonDirectoriesAndAppends) {
    ScratchDir dir;
    make_tree(dir);
    dir.write("src/ab.txt", "");
    std::string folder = dir.file("src") + "/";
    struct Case {
        const char* prefix;
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, {"B.bin", "a.txt", "ab.txt"}},
        {"", {"B.bin", "a.txt", "ab.txt"}},
        {"A", {"a.txt", "ab.txt"}},  // prefixes match without regard to case
        {"b", {"B.bin"}},
        {"sub", {}},  // a folder is never listed
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list;
        EXPECT_EQ(ListFiles(list, folder.c_str(), c.prefix), 0);
        EXPECT_EQ(list, c.expected) << (c.prefix ? c.prefix : "(null)");
    }
    std::vector<std::string> list = {"kept"};
    ListFiles(list, (dir.file("src/sub") + "/").c_str(), nullptr);
    EXPECT_EQ(list, (std::vector<std::string>{"kept", "c.txt"}));
    // Without a trailing separator the last name part is a prefix in the parent folder.
    list.clear();
    ListFiles(list, dir.file("src/a").c_str(), nullptr);
    EXPECT_EQ(list, (std::vector<std::string>{"a.txt", "ab.txt"}));
    list.clear();
    EXPECT_EQ(ListFiles(list, dir.file("missing/").c_str(), nullptr), 0);
    EXPECT_TRUE(list.empty());
}

}  // namespace
