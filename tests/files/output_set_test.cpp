// OutputSet, the one check of every program's files: names compared by the
// file they stand for, devices shared, the names of the process's own
// standard streams recognised through their links, a closed stream refused,
// and a set committed whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "files/output_set.h"
#include "platform/platform.h"
#include "tests/common/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Its own folder, with a folder sub/ in it.
class Folder : public TempFolder {
public:
    Folder() : TempFolder("output-set-test") { fs::create_directory(at("sub")); }
};

struct StreamName {
    std::string name;
    int stream;
};

TEST(StandardStreamNamed, TheSystemsNamesOfTheOwnStreamsAndLinksToThem)
{
    Folder d;
    fs::create_symlink("/dev/stdout", d.at("out.lnk"));
    fs::create_symlink("out.lnk", d.at("chain.lnk"));
    fs::create_symlink("/dev/null", d.at("null.lnk"));
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const StreamName& c : std::initializer_list<StreamName>{
             {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}, {"/dev/fd/0", 0}, {"/dev/fd/2", 2},
             {"/proc/self/fd/1", 1}, {"/proc/thread-self/fd/2", 2}, {own + "1", 1}, {d.at("out.lnk"), 1},
             {d.at("chain.lnk"), 1}, {"/dev/fd/7", -1}, {"/dev/fd/1x", -1}, {"/dev/fd/", -1}, {"/dev/null", -1},
             {d.at("null.lnk"), -1}, {"stdout", -1}, {d.at("missing"), -1}})
        EXPECT_EQ(platform::standardStreamNamed(c.name), c.stream) << c.name;
}

TEST(DescriptorNamed, AnyOwnDescriptorByEverySpellingOfItsFolder)
{
    Folder d;
    fs::create_symlink("/dev/fd/7", d.at("seven.lnk"));
    fs::create_symlink("seven.lnk", d.at("chain.lnk"));
    fs::create_symlink("/proc/self/fd", d.at("fds"));
    d.put("3", "a file named as a descriptor\n");
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const StreamName& c : std::initializer_list<StreamName>{
             {"/dev/fd/7", 7}, {"/proc/self/fd/12", 12}, {own + "4", 4}, {"/proc/thread-self/fd/5", 5},
             {"/dev/../dev/fd/6", 6}, {"/proc/self/./fd/9", 9}, {d.at("fds") + "/8", 8}, {d.at("seven.lnk"), 7},
             {d.at("chain.lnk"), 7}, {"/dev/stdout", 1}, {"/dev/fd/0", 0}, {"/dev/fd/1x", -1}, {"/dev/fd/", -1},
             {d.at("3"), -1}, {"3", -1}, {"/proc/1/fd/3", getpid() == 1 ? 3 : -1}, {"/dev/null", -1}})
        EXPECT_EQ(platform::descriptorNamed(c.name), c.stream) << c.name;
}

TEST(OutputSet, ANewNameByAnySpellingIsOneFile)
{
    Folder d;
    fs::create_symlink("x.csv", d.at("dangling"));
    for (const std::string& second : {d.at("./x.csv"), d.at("sub/../x.csv"), d.at("dangling"), d.at("x.csv")}) {
        OutputSet set(stdout, stderr, {});
        ASSERT_NE(set.open(d.at("x.csv"), "output file").file, nullptr);
        const OutputSet::Opened o = set.open(second, "summary file");
        ASSERT_EQ(o.refusal, OutputSet::Refusal::SameFile) << second;
        EXPECT_EQ(o.other->name, d.at("x.csv"));
        EXPECT_STREQ(o.other->role, "output file");
        set.discard();
        EXPECT_FALSE(fs::exists(d.at("x.csv"))) << "a refused set left a file";
    }
    // A name that only starts like another is another file.
    OutputSet set(stdout, stderr, {});
    ASSERT_NE(set.open(d.at("x.csv"), "output file").file, nullptr);
    EXPECT_EQ(set.open(d.at("x.csv.json"), "summary file").refusal, OutputSet::Refusal::None);
}

TEST(OutputSet, FilesReadAreComparedWithOutputsOpenedBeforeAndAfter)
{
    Folder d;
    d.put("m.csv", "1\n");
    OutputSet set(stdout, stderr, {});
    ASSERT_NE(set.open(d.at("sub/../m.csv"), "export file").file, nullptr);
    const OutputSet::Known* earlier = set.addRead(d.at("m.csv"), "input file");
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->name, d.at("sub/../m.csv"));
    const OutputSet::Opened o = set.open(d.at("./m.csv"), "report file");
    ASSERT_EQ(o.refusal, OutputSet::Refusal::SameFile);
    EXPECT_STREQ(o.other->role, "input file");
    // A name still to be made is no file read.
    EXPECT_EQ(set.addRead(d.at("new.csv"), "reference file"), nullptr);
    EXPECT_EQ(set.open(d.at("new.csv"), "summary file").refusal, OutputSet::Refusal::None);
    set.discard();
    EXPECT_EQ(d.read("m.csv"), "1\n");
}

TEST(OutputSet, DevicesMayBeNamedTwiceAndClosedStreamsNotAtAll)
{
    OutputSet set(stdout, stderr, {});
    EXPECT_NE(set.open("/dev/null", "output file").file, nullptr);
    EXPECT_NE(set.open("/dev/null", "summary file").file, nullptr);
    set.discard();
    platform::ClosedStreams closed;
    closed.stream[1] = true;
    OutputSet closedSet(stdout, stderr, closed);
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        const OutputSet::Opened o = closedSet.open(name, "export file");
        EXPECT_EQ(o.refusal, OutputSet::Refusal::StreamClosed) << name;
        EXPECT_EQ(o.stream, 1) << name;
    }
    EXPECT_EQ(closedSet.openStandardOutput("-", "output file").refusal, OutputSet::Refusal::StreamClosed);
    EXPECT_NE(closedSet.open("/dev/stderr", "summary file").file, nullptr) << "standard error is open";
}

TEST(OutputSet, ASetIsCommittedWholeOrNotAtAll)
{
    Folder d;
    d.put("a.txt", "old a");
    d.put("b.txt", "old b");
    {
        OutputSet set(stdout, stderr, {});
        ReplacedFile* a = set.open(d.at("a.txt"), "report file").file;
        ReplacedFile* full = set.open("/dev/full", "export file").file;
        ASSERT_TRUE(a != nullptr && full != nullptr);
        ASSERT_TRUE(a->write("new a") && full->write("bytes"));
        const ReplacedFile* failed = nullptr;
        EXPECT_FALSE(set.commit(failed));
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->name(), "/dev/full");
        EXPECT_NE(failed->error(), 0);
        EXPECT_EQ(d.read("a.txt"), "old a");
    }
    OutputSet set(stdout, stderr, {});
    ReplacedFile* a = set.open(d.at("a.txt"), "report file").file;
    ReplacedFile* b = set.open(d.at("b.txt"), "export file").file;
    ASSERT_TRUE(a != nullptr && b != nullptr);
    ASSERT_TRUE(a->write("new a") && b->write("new b"));
    const ReplacedFile* failed = nullptr;
    EXPECT_TRUE(set.commit(failed));
    EXPECT_EQ(d.read("a.txt"), "new a");
    EXPECT_EQ(d.read("b.txt"), "new b");
    EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 3) << "a temporary file was left";
}

}  // namespace
