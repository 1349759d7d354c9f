// Outputs are replaced whole or not at all: a failure at any point, of any output, leaves every
// existing file as it was; devices, FIFOs and links are written, never replaced.
#include "RenderToolFixture.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace trv::render {
namespace {

using namespace trv::render::test;

// Every entry under `root` with what identifies it: a file's bytes, a link's target, a folder, or
// another node's kind and device number (a FIFO is never opened).
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Ordered by relative path, so two snapshots compare equal whatever order the folder is walked
    // in. A difference means an entry was added, removed or changed, which also catches temporary
    // files left behind. Times and permissions are not recorded.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        lstat(entry.path().c_str(), &status);
        std::string& what = entries[fs::relative(entry.path(), root).string()];
        if (S_ISLNK(status.st_mode))
            what = "link to " + fs::read_symlink(entry.path()).string();
        else if (S_ISREG(status.st_mode))
            what = "file " + contentOf(entry.path());
        else if (S_ISDIR(status.st_mode))
            what = "folder";
        else
            what = "node " + std::to_string(status.st_mode & S_IFMT) + " " +
                   std::to_string(status.st_rdev);
    }
    return entries;
}

// Whether writes past RLIMIT_FSIZE fail here with EFBIG, as the disk-full cases need.
bool fileSizeLimitWorks(const fs::path& scratch) {
    // The limit is set in a child process, since it would otherwise hold for the rest of the test
    // program, and a lowered hard limit cannot be raised again without privileges.
    const pid_t pid = fork();
    if (pid == 0) {
        // The default action of SIGXFSZ ends the process; ignored, it lets write() return an error
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        const int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The order counts: with the limit at 10 bytes, the first write stores 10 of its 20, and
        // just the next one, starting at the limit, fails with EFBIG.
        const bool limited = setrlimit(RLIMIT_FSIZE, &limit) == 0 && fd >= 0 &&
                             write(fd, "0123456789abcdefghij", 20) == 10 && write(fd, "x", 1) < 0 &&
                             errno == EFBIG;
        // Leaves without exit handlers or flushing the buffers copied from the parent, which would
        // run the test program's cleanup twice.
        _exit(limited ? 0 : 1);
    }
    // The value 1 does not read as a normal exit, so a failed fork or wait counts as "does not
    // work".
    int status = 1;
    waitpid(pid, &status, 0);
    fs::remove(scratch);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Fills the folder with one of each kind of output target: existing files, a link, a FIFO, a
// device node, folders and a file in a folder without write permission. It also measures how large
// a complete render's files are, from which the tests derive their size limits.
class RenderOutputs : public RenderTool {
protected:
    void SetUp() override {
        RenderTool::SetUp();
        input = writeInput("in.wav", 2);
        // The sizes a whole render writes, to fail the disk just before the end.
        EXPECT_EQ(runTool(quoted(input) + " -o " + quoted(dir / "size.wav") + " --editor-png " +
                          quoted(dir / "size.png") + " --editor-scale 4")
                      .exitCode,
                  0);
        // These sizes hold for this input and --editor-scale 4, so the cases that build on them
        // have to pass the same options.
        wavSize = static_cast<long long>(fs::file_size(dir / "size.wav"));
        pngSize = static_cast<long long>(fs::file_size(dir / "size.png"));
        fs::remove(dir / "size.wav");
        fs::remove(dir / "size.png");
        writeFile(dir / "keep.wav", "previous result");
        writeFile(dir / "keep.state", "previous state");
        writeFile(dir / "keep.png", "previous picture");
        // The target is relative, so it resolves beside the link, to the keep.wav written above.
        fs::create_symlink("keep.wav", dir / "link.wav");
        EXPECT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        // Device 1, 3 is the null device on Linux. Making a node needs privileges, so failure is
        // remembered, not reported, and cases that need the node are left out.
        hasDevice = mknod((dir / "null-device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        fs::create_directories(dir / "folder");
        fs::create_directories(dir / "demo");
        writeFile(dir / "demo" / "demo-dry.wav", "previous dry");
        fs::create_directories(dir / "read-only");
        writeFile(dir / "read-only" / "out.wav", "previous result");
        // Comes after out.wav is written, as nothing can be created here afterwards without
        // privileges. Reading and entering stay allowed to everyone, so another user still reaches
        // the file.
        fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override {
        // Gives back write permission before the base class takes its turn; without it an ordinary
        // user could not delete the folder's contents.
        fs::permissions(dir / "read-only", fs::perms::owner_all);
        RenderTool::TearDown();
    }

    // Unquoted, for the argument lists given to runConfined; the command strings of runTool take
    // quoted() instead.
    std::string at(const char* name) const { return (dir / name).string(); }

    fs::path input;
    long long wavSize = 0;
    long long pngSize = 0;
    bool hasDevice = false;
};

TEST_F(RenderOutputs, AFailedRenderChangesNoExistingFile) {
    // The size limit applies to each file by itself, not to their sum. At wavSize + 4096 the audio
    // fits, and the picture hits the limit just because it is larger than that.
    ASSERT_GT(pngSize, wavSize + 4096) << "the picture must outgrow the audio for the full disk";
    const bool canFillDisk = fileSizeLimitWorks(dir / "probe");
    const std::string in = input.string();
    // Each row has to fail with its message and leave the folder as it was. The limits stop the
    // audio near its end or half way, or let it through and stop the picture. In the FIFO row
    // nobody reads, so an ordinary open for writing would block: the bad second output must be
    // found before the first is opened.
    const struct {
        const char* name;
        std::vector<std::string> args;
        long long sizeLimit; // -1: no full disk
        bool needsDevice;
        // Runs the tool without root's rights, since root may write into a folder whatever its
        // permission bits say.
        bool asNobody;
        const char* message;
    } cases[] = {
        {"full disk at the last bytes of the audio",
         {in, "-o", at("keep.wav")},
         wavSize - 100,
         false,
         false,
         "cannot write"},
        {"full disk half way",
         {in, "-o", at("keep.wav")},
         wavSize / 2,
         false,
         false,
         "File too large"},
        {"full disk over the input itself",
         {in, "-o", in},
         wavSize - 100,
         false,
         false,
         "cannot write"},
        {"full disk through a link",
         {in, "-o", at("link.wav")},
         wavSize - 8,
         false,
         false,
         "cannot write"},
        {"full disk at the picture, after the audio fit",
         {in, "-o", at("keep.wav"), "--state-out", at("keep.state"), "--editor-png", at("keep.png"),
          "--editor-scale", "4"},
         wavSize + 4096,
         false,
         false,
         "--editor-png"},
        {"full disk at the picture, the audio into a device",
         {in, "-o", at("null-device"), "--editor-png", at("keep.png"), "--editor-scale", "4"},
         4096,
         true,
         false,
         "--editor-png"},
        {"state into a missing folder",
         {in, "-o", at("keep.wav"), "--state-out", at("no/such/dir/s.vstpreset")},
         -1,
         false,
         false,
         "No such file or directory"},
        {"state named after a folder",
         {in, "-o", at("keep.wav"), "--state-out", at("folder")},
         -1,
         false,
         false,
         "it is a folder"},
        {"picture named after a folder",
         {in, "-o", at("keep.wav"), "--editor-png", at("folder")},
         -1,
         false,
         false,
         "it is a folder"},
        {"audio named after a folder",
         {in, "-o", at("folder")},
         -1,
         false,
         false,
         "it is a folder"},
        {"demo with an output that cannot be written",
         {"--out-dir", at("demo"), "-o", at("no/such.wav")},
         -1,
         false,
         false,
         "cannot write"},
        {"two outputs naming one file",
         {in, "-o", at("keep.wav"), "--editor-png", at("keep.wav")},
         -1,
         false,
         false,
         "name the same file"},
        {"two outputs naming one file through a link",
         {in, "-o", at("link.wav"), "--state-out", at("keep.wav")},
         -1,
         false,
         false,
         "name the same file"},
        {"device node with a second output failing",
         {in, "-o", at("null-device"), "--state-out", at("no/such/s.state")},
         -1,
         true,
         false,
         "cannot write"},
        {"FIFO with a second output failing",
         {in, "-o", at("fifo"), "--editor-png", at("folder")},
         -1,
         false,
         false,
         "it is a folder"},
        {"read-only folder",
         {in, "-o", at("read-only/out.wav")},
         -1,
         false,
         true,
         "Permission denied"},
    };
    std::vector<std::string> skipped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.sizeLimit >= 0 && !canFillDisk) || (c.needsDevice && !hasDevice)) {
            skipped.push_back(c.name);
            continue;
        }
        // Taken anew for each case, so a change made by one is not reported again by those after
        // it.
        const auto before = snapshot(dir);
        expectOneLineError(runConfined(c.args, {c.sizeLimit, c.asNobody}), c.message);
        EXPECT_EQ(snapshot(dir), before);
    }
    if (!skipped.empty()) {
        std::string names;
        for (const std::string& name : skipped)
            names += "\n  " + name;
        // Skips at the very end, so the cases that can run have run by then. A failure among them
        // still fails the test.
        GTEST_SKIP() << "this machine cannot make device nodes (mknod needs root) or limit file "
                        "sizes; not run:"
                     << names;
    }
}

// A device or FIFO gets the audio and stays what it was; a link's target is replaced, the link
// kept; a name as long as the folder allows is written.
TEST_F(RenderOutputs, DevicesFifosAndLinksAreWrittenNotReplaced) {
    const std::string in = input.string();
    ASSERT_EQ(runTool(quoted(input) + " -o " + quoted(dir / "reference.wav")).exitCode, 0);
    const Audio reference = read(dir / "reference.wav");

    // Filled by the reader thread alone and looked at after join(), so it needs no lock.
    std::string received;
    std::atomic<bool> readerDone{false};
    std::thread reader([&] {
        // Opening a FIFO for reading blocks until a writer opens it, so this has to happen in a
        // thread of its own while the tool runs.
        const int fd = open((dir / "fifo").c_str(), O_RDONLY);
        char buffer[4096];
        // read() returns 0 once the last writer has closed the FIFO, which ends the loop; a failed
        // open skips it.
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(got));
        if (fd >= 0)
            close(fd);
        readerDone = true;
    });
    const RunResult toFifo = runTool(quoted(input) + " -o " + quoted(dir / "fifo"));
    // A tool that never opened the FIFO leaves the reader waiting for a writer: be that writer.
    while (!readerDone) {
        // With O_NONBLOCK this open fails at once when nobody reads, so it cannot hang itself.
        // When the reader is waiting it succeeds, and the close that follows gives the reader its
        // end of file.
        const int unblock = open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0)
            close(unblock);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Joined before the next ASSERT, which may return from the test: destroying a thread that is
    // still joinable ends the program.
    reader.join();
    ASSERT_EQ(toFifo.exitCode, 0) << toFifo.output;
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    // Stored as a file so that read() can decode it. A FIFO has no way back, so the header must
    // have been right when it was first sent.
    writeFile(dir / "received.wav", received);
    EXPECT_EQ(read(dir / "received.wav").channels, reference.channels);

    for (const char* device : {"/dev/null", "null-device"}) {
        // /dev/null is tested in any case; the node in the test folder just where mknod succeeded.
        if (std::string(device) == "null-device" && !hasDevice)
            continue;
        SCOPED_TRACE(device);
        const std::string path = device[0] == '/' ? std::string(device) : at(device);
        const RunResult run = runTool(quoted(input) + " -o " + quoted(fs::path(path)));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // A tool that renamed a finished file over the path would leave a regular file here.
        EXPECT_TRUE(fs::is_character_file(path));
    }

    ASSERT_EQ(runTool(quoted(input) + " -o " + quoted(dir / "link.wav")).exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    // The audio arrived in the file the link points to, in place of its earlier text.
    EXPECT_EQ(read(dir / "keep.wav").channels, reference.channels);

    // 251 + 4 = 255 bytes, the usual limit for a file name on Linux. A temporary name made by
    // appending to this one would be too long to create.
    const fs::path longName = dir / (std::string(251, 'n') + ".wav");
    const RunResult run = runTool(quoted(input) + " -o " + quoted(longName));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(read(longName).channels, reference.channels);
    // What this test added is removed first, so the list below names just what SetUp made, and a
    // forgotten temporary file stands out.
    fs::remove(longName);
    fs::remove(dir / "received.wav");
    fs::remove(dir / "reference.wav");
    EXPECT_EQ(strayFiles({"in.wav", "keep.wav", "keep.state", "keep.png", "link.wav", "fifo",
                          "null-device", "folder", "demo", "read-only"}),
              std::vector<std::string>{});
}

} // namespace
} // namespace trv::render
