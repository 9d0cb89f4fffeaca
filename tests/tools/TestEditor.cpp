// A stand-in for an outside image editor in the hand-off tests. Like a real
// editor opened on a file, it gets the PSD's path as its one argument; what
// it does to the picture is fixed when it is built (MOSVIK_EDITOR_ACTION):
//
//   invert  negates the colour channels (alpha stays), saves in place
//   resize  the same, at twice the width and height and in gray
//   nosave  leaves the file alone
//
// A saving editor waits a moment first, so the file's time surely moves on
// from the moment it was started, and replaces the file the way careful
// editors do: a temporary file in the same folder renamed over it, so the
// plug-in never reads half a file.
//
// With MOSVIK_TEST_EDITOR_LOG set, it appends "<program> <path>" to that
// file when it is done (" FAILED: <why>" added when it failed), so a test
// can wait until it has run.
#include <Magick++.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <list>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const std::string program = MOSVIK_EDITOR_NAME;
const std::string action = MOSVIK_EDITOR_ACTION;

std::runtime_error systemError(const std::string& what, const std::string& path) {
    return std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw systemError("cannot open", path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void replaceFile(const std::string& path, const Magick::Blob& blob) {
    struct stat original {};
    if (::stat(path.c_str(), &original) != 0)
        throw systemError("cannot read the attributes of", path);
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw systemError("cannot create a file beside", path);
    const auto* data = static_cast<const char*>(blob.data());
    size_t left = blob.length();
    bool ok = ::fchmod(fd, original.st_mode & 07777) == 0;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, left);
        ok = n > 0;
        if (ok) {
            data += n;
            left -= static_cast<size_t>(n);
        }
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const auto error = systemError("cannot write", path);
        ::unlink(temp.c_str());
        throw error;
    }
}

void edit(const std::string& path) {
    if (action == "nosave")
        return;
    // Read from bytes, not from a file name, which Magick would parse for
    // frame numbers and format prefixes.
    const std::string bytes = readFile(path);
    Magick::ReadOptions options;
    options.quiet(true);
    std::list<Magick::Image> images; // the composite, then any layers
    Magick::readImages(&images, Magick::Blob(bytes.data(), bytes.size()), options);
    if (images.empty())
        throw std::runtime_error("no picture in " + path);
    for (Magick::Image& image : images) {
        image.quiet(true);
        image.negate(); // the default channels leave alpha out
        if (action == "resize") {
            const Magick::Geometry page = image.page();
            Magick::Geometry twice(image.columns() * 2, image.rows() * 2);
            twice.aspect(true);
            image.resize(twice);
            // Layers sit at offsets on the canvas; they move with it.
            image.page(Magick::Geometry(page.width() * 2, page.height() * 2, page.xOff() * 2,
                                        page.yOff() * 2));
            image.type(image.matte() ? Magick::GrayscaleMatteType : Magick::GrayscaleType);
        }
        image.magick("PSD");
    }
    Magick::Blob out;
    Magick::writeImages(images.begin(), images.end(), &out, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    replaceFile(path, out);
}

void log(const std::string& path, const std::string& failure) {
    const char* logFile = std::getenv("MOSVIK_TEST_EDITOR_LOG");
    if (!logFile || !*logFile)
        return;
    std::string line = program + " " + path;
    if (!failure.empty())
        line += " FAILED: " + failure;
    line += '\n';
    // One write to a file opened for appending: editors running side by
    // side never mix their lines.
    const int fd = ::open(logFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::cerr << program << ": cannot write to " << logFile << '\n';
    if (fd >= 0)
        ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << program << " FILE.psd\n";
        return 2;
    }
    Magick::InitializeMagick(argv[0]);
    const std::string path = argv[1];
    std::string failure;
    try {
        edit(path);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    log(path, failure);
    if (!failure.empty()) {
        std::cerr << program << ": " << failure << '\n';
        return 1;
    }
    return 0;
}
