#include <errno.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/ini.h"
#include "scratch_dir.h"

namespace {

// One write on a file's text and the text expected afterwards.
struct EditCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;    // NULL deletes the section
    const char* value;  // NULL deletes the key
    const char* after;
};

const EditCase kEdits[] = {
    {"replace in place keeps the rest", "; head\n[a]\nk = old\nz=1\n", "A", "K", "new",
     "; head\n[a]\nk = new\nz=1\n"},
    {"replace first match only", "[a]\nk=1\nk=2\n", "a", "k", "3", "[a]\nk=3\nk=2\n"},
    {"key without value gets one", "[a]\nflag\n", "a", "flag", "on", "[a]\nflag=on\n"},
    {"append after the section's last line", "[a]\nx=1\n\n[b]\ny=2\n", "a", "n", "v",
     "[a]\nx=1\nn=v\n\n[b]\ny=2\n"},
    {"append keeps CRLF line ends", "[a]\r\nx=1\r\n", "a", "n", "v", "[a]\r\nx=1\r\nn=v\r\n"},
    {"append to a last line without line end", "[a]\nx=1", "a", "n", "v", "[a]\nx=1\nn=v\n"},
    {"missing section is appended", "[a]\nx=1\n", "b", "n", "v", "[a]\nx=1\n[b]\nn=v\n"},
    {"missing section after text without line end", "[a]\nx=1", "b", "n", "v", "[a]\nx=1\n[b]\nn=v\n"},
    {"empty file", "", "s", "k", "v", "[s]\nk=v\n"},
    {"delete a key", "[a]\nk=1\nz=2\n", "a", "K", nullptr, "[a]\nz=2\n"},
    {"delete removes every duplicate", "[a]\nk=1\nk=2\n[b]\nk=3\n", "a", "k", nullptr, "[a]\n[b]\nk=3\n"},
    {"delete a missing key changes nothing", "[a]\nk=1\n", "a", "q", nullptr, "[a]\nk=1\n"},
    {"delete a section", "[a]\nk=1\n\n[b]\nz=2\n", "A", nullptr, nullptr, "[b]\nz=2\n"},
    {"delete a repeated section", "[a]\n1=1\n[b]\n2=2\n[a]\n3=3\n", "a", nullptr, nullptr, "[b]\n2=2\n"},
    {"utf-8 bytes kept", "\xEF\xBB\xBF[a]\n名=值\n", "a", "k", "新", "\xEF\xBB\xBF[a]\n名=值\nk=新\n"},
};

TEST(IniWrite, EditsChangeOnlyTheirLines) {
    for (const EditCase& c : kEdits) {
        ScratchDir dir;
        std::string path = dir.write("t.ini", c.before);
        EXPECT_TRUE(vd_ini_write_string(c.section, c.key, c.value, path.c_str())) << c.name;
        EXPECT_EQ(ScratchDir::read(path), c.after) << c.name;
    }
}

TEST(IniWrite, WrittenValuesReadBack) {
    ScratchDir dir;
    std::string path = dir.file("new.ini");
    ASSERT_TRUE(vd_ini_write_string("global", "firmfilepath", "/data/固件.img", path.c_str()));
    ASSERT_TRUE(vd_ini_write_string("Global", "showproppan", "1", path.c_str()));
    char out[64];
    vd_ini_get_string("GLOBAL", "FirmFilePath", "", out, sizeof out, path.c_str());
    EXPECT_STREQ(out, "/data/固件.img");
    EXPECT_EQ(vd_ini_get_int("global", "showproppan", 0, path.c_str()), 1);
}

TEST(IniWrite, RefusesTextThatWouldBreakTheFile) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"a", "k", "two\nlines"}, {"a", "k", "cr\r"},  {"a\n[b]", "k", "v"}, {"a]", "k", "v"},
        {"[a", "k", "v"},         {"a", "k\n", "v"},   {"a", "k=x", "v"},    {"a", ";k", "v"},
        {"a", "[k", "v"},         {nullptr, "k", "v"},
    };
    ScratchDir dir;
    const std::string before = "[a]\nk=1\n";
    std::string path = dir.write("t.ini", before);
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_FALSE(vd_ini_write_string(c.section, c.key, c.value, path.c_str()))
            << (c.section ? c.section : "(null)") << "/" << c.key << "/" << c.value;
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(ScratchDir::read(path), before);
    }
    const char bad_lines[] = "ok=1\0[x]\0";
    EXPECT_FALSE(vd_ini_write_section("a", bad_lines, path.c_str()));
    EXPECT_EQ(ScratchDir::read(path), before);
}

TEST(IniWrite, MissingFolderIsNotCreated) {
    ScratchDir dir;
    std::string path = dir.file("no/such/folder/t.ini");
    EXPECT_FALSE(vd_ini_write_string("a", "k", "v", path.c_str()));
    struct stat st {};
    EXPECT_NE(stat(dir.file("no").c_str(), &st), 0);
}

TEST(IniWrite, DeletingInAMissingFileCreatesNothing) {
    ScratchDir dir;
    std::string path = dir.file("t.ini");
    EXPECT_TRUE(vd_ini_write_string("a", "k", nullptr, path.c_str()));
    EXPECT_TRUE(vd_ini_write_string("a", nullptr, nullptr, path.c_str()));
    struct stat st {};
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST(IniWrite, ReplaceKeepsPermissionsAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    std::string path = dir.write("t.ini", "[a]\nk=1\n");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(vd_ini_write_string("a", "k", "2", path.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(IniWrite, SectionLinesAreReplacedOrAppended) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"[a]\nold=1\n; note\n\n[b]\nz=2\n", "[a]\nx=1\ny=2\n\n[b]\nz=2\n"},
        {"[b]\nz=2\n", "[b]\nz=2\n[A]\nx=1\ny=2\n"},  // a new section takes the caller's spelling
        {"[a]", "[a]\nx=1\ny=2\n"},
        {"[a]\r\nold=1\r\n[a]\r\nmore=2\r\n", "[a]\r\nx=1\r\ny=2\r\n"},
    };
    const char lines[] = "x=1\0y=2\0";
    for (const Case& c : cases) {
        ScratchDir dir;
        std::string path = dir.write("t.ini", c.before);
        EXPECT_TRUE(vd_ini_write_section("A", lines, path.c_str())) << c.before;
        EXPECT_EQ(ScratchDir::read(path), c.after) << c.before;
    }
    ScratchDir dir;
    std::string path = dir.write("t.ini", "[a]\nx=1\n[b]\n");
    EXPECT_TRUE(vd_ini_write_section("a", nullptr, path.c_str()));
    EXPECT_EQ(ScratchDir::read(path), "[b]\n");
}

TEST(IniWrite, ConcurrentWritersLoseNoKey) {
    ScratchDir dir;
    std::string path = dir.file("t.ini");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
                vd_ini_write_string(t % 2 ? "odd" : "even", key.c_str(), std::to_string(i).c_str(),
                                    path.c_str());
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 20; ++i) {
            std::string key = "k" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(vd_ini_get_int(t % 2 ? "odd" : "even", key.c_str(), -1, path.c_str()), i) << key;
        }
}

}  // namespace

namespace {

// Documents made of random lines from a small alphabet of tricky forms: after a write the key reads
// back as written, every other section's text is unchanged, and a delete brings back the default.
TEST(IniWrite, RandomDocumentsRoundTrip) {
    const char* const pieces[] = {"[a]", "[A]",     "[b]",          " [ c ] ", "k=1", "K = 2",
                                  "k",   "x=\"q\"", "; k=3",        "",        "  ",  "[a",
                                  "=v",  "k=a=b",   "\xEF\xBB\xBF", "y='"};
    const char* const eols[] = {"\n", "\r\n"};
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int lines = int(random() % 12);
        for (int i = 0; i < lines; ++i)
            text += std::string(pieces[random() % std::size(pieces)]) + eols[random() % 2];
        if (random() % 3 == 0 && !text.empty()) text.pop_back();  // last line without its line end
        ScratchDir dir;
        std::string path = dir.write("r.ini", text);
        std::vector<std::string> sections = {"a", "b", "c", "new"};
        const std::string& section = sections[random() % sections.size()];
        std::string value = "v" + std::to_string(round);

        char before_b[512], after_b[512];
        uint32_t nb = vd_ini_get_section("b", before_b, sizeof before_b, path.c_str());
        ASSERT_TRUE(vd_ini_write_string(section.c_str(), "k", value.c_str(), path.c_str())) << text;
        char out[64];
        vd_ini_get_string(section.c_str(), "k", "default", out, sizeof out, path.c_str());
        EXPECT_EQ(std::string(out), value) << "round " << round << ": " << text;
        if (section != "b") {
            uint32_t na = vd_ini_get_section("b", after_b, sizeof after_b, path.c_str());
            EXPECT_EQ(std::string(before_b, nb), std::string(after_b, na))
                << "round " << round << ": " << text;
        }
        ASSERT_TRUE(vd_ini_write_string(section.c_str(), "k", nullptr, path.c_str()));
        vd_ini_get_string(section.c_str(), "k", "default", out, sizeof out, path.c_str());
        EXPECT_STREQ(out, "default") << "round " << round << ": " << text;
    }
}

}  // namespace
