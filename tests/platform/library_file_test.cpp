// The check before a library is loaded by path, on damaged copies of a real
// shared library (the sound library's stand-in): what passes, what is
// refused and with which words, and that both platforms' loading refuses the
// same files at once, a cut one without the loader touching it.
#include "platform/library_file.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted_platform.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readBytes(const fs::path& path) {
  Bytes b;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return b;
  for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return b;
}

void writeBytes(const fs::path& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
  std::fclose(f);
}

// The middle of the last loadable segment's bytes in the file, and where
// the last of them ends.
void lastSegment(const Bytes& b, uint64_t* middle, uint64_t* end) {
  ElfW(Ehdr) h;
  std::memcpy(&h, b.data(), sizeof h);
  *middle = *end = 0;
  for (unsigned i = 0; i < h.e_phnum; ++i) {
    ElfW(Phdr) p;
    std::memcpy(&p, b.data() + h.e_phoff + i * sizeof p, sizeof p);
    if (p.p_type != PT_LOAD || p.p_filesz == 0) continue;
    *middle = p.p_offset + p.p_filesz / 2;
    if (p.p_offset + p.p_filesz > *end) *end = p.p_offset + p.p_filesz;
  }
}

struct Damage {
  const char* name;
  std::function<void(const fs::path&, const Bytes&)> make;
  const char* reason;  // null: the file passes
};

const char* const CUT = "cut short: a loadable segment reaches past the end of the file";
const char* const NOT_ELF = "not an ELF file";

std::vector<Damage> damages() {
  auto cutTo = [](uint64_t n) {
    return [n](const fs::path& p, const Bytes& b) { writeBytes(p, Bytes(b.begin(), b.begin() + n)); };
  };
  auto edit = [](std::function<void(Bytes&)> change) {
    return [change](const fs::path& p, const Bytes& b) {
      Bytes copy = b;
      change(copy);
      writeBytes(p, copy);
    };
  };
  return {
      {"whole", [](const fs::path& p, const Bytes& b) { writeBytes(p, b); }, nullptr},
      {"cut to 1000 bytes", cutTo(1000), CUT},
      {"cut to 4096 bytes", cutTo(4096), CUT},
      {"cut to 16384 bytes", cutTo(16384), CUT},
      {"cut in half",
       [](const fs::path& p, const Bytes& b) { writeBytes(p, Bytes(b.begin(), b.begin() + b.size() / 2)); }, CUT},
      {"cut inside its last segment",
       [](const fs::path& p, const Bytes& b) {
         uint64_t middle, end;
         lastSegment(b, &middle, &end);
         writeBytes(p, Bytes(b.begin(), b.begin() + middle));
       },
       CUT},
      // Every segment still there (the loader would map it), but whatever
      // followed them is gone, the section headers at the end with it.
      {"cut just after its segments",
       [](const fs::path& p, const Bytes& b) {
         uint64_t middle, end;
         lastSegment(b, &middle, &end);
         writeBytes(p, Bytes(b.begin(), b.begin() + end));
       },
       "cut short: its section headers reach past the end of the file"},
      {"cut inside its program headers", cutTo(sizeof(ElfW(Ehdr)) + 8),
       "cut short: its program headers reach past the end of the file"},
      {"empty", cutTo(0), NOT_ELF},
      {"shorter than an ELF header", cutTo(20), NOT_ELF},
      {"first 16 bytes inverted", edit([](Bytes& b) {
         for (int i = 0; i < 16; ++i) b[i] = ~b[i];
       }),
       NOT_ELF},
      {"text",
       [](const fs::path& p, const Bytes&) {
         writeBytes(p, Bytes{'s', 'o', 'u', 'n', 'd', '\n'});
       },
       NOT_ELF},
      {"the other class", edit([](Bytes& b) { b[EI_CLASS] = b[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64; }),
       "an ELF file for another machine"},
      {"the other byte order",
       edit([](Bytes& b) { b[EI_DATA] = b[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB; }),
       "an ELF file for another machine"},
      {"another machine", edit([](Bytes& b) { b[offsetof(ElfW(Ehdr), e_machine)] ^= 0x40; }),
       "an ELF file for another machine"},
      {"a program", edit([](Bytes& b) { b[offsetof(ElfW(Ehdr), e_type)] = ET_EXEC; }),
       "an ELF file that is not a shared library"},
      {"a folder", [](const fs::path& p, const Bytes&) { fs::create_directory(p); }, "not a regular file"},
      {"a named pipe", [](const fs::path& p, const Bytes&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
  };
}

class LibraryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("km_library_file_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    library = readBytes(KM_STAND_IN_VOXLET);
    ASSERT_GT(library.size(), 16384u);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  Bytes library;
};

TEST_F(LibraryFile, DamagedCopiesAreRefusedWithTheirReason) {
  int n = 0;
  for (const Damage& d : damages()) {
    SCOPED_TRACE(d.name);
    const fs::path path = dir / ("voxlet" + std::to_string(n++) + ".so");
    d.make(path, library);
    char reason[128] = "unchanged";
    ASSERT_EQ(checkLibraryFile(path.c_str(), reason, sizeof reason), d.reason ? 0 : 1);
    if (d.reason) {
      EXPECT_STREQ(reason, d.reason);
    }
  }
  char reason[128];
  EXPECT_EQ(checkLibraryFile((dir / "nothing.so").c_str(), reason, sizeof reason), 0);
  EXPECT_STREQ(reason, std::strerror(ENOENT));
  EXPECT_EQ(checkLibraryFile(nullptr, nullptr, 0), 0);
}

// Both platforms refuse before the loader opens the file, and say why; the
// whole library loads. Before the check, the cut copies killed the process
// with a bus error inside the loader and the pipe blocked it for ever.
TEST_F(LibraryFile, BothPlatformsRefuseWhatTheCheckRefuses) {
  struct Loader {
    const char* name;
    const Platform* platform;
  };
  const Loader loaders[] = {{"scripted", scriptedPlatform()}, {"SDL", sdlPlatform()}};
  scriptedState().libraryPassThrough = 1;
  int n = 0;
  for (const Damage& d : damages()) {
    const fs::path path = dir / ("voxlet" + std::to_string(n++) + ".so");
    d.make(path, library);
    for (const Loader& l : loaders) {
      SCOPED_TRACE(std::string(d.name) + " through the " + l.name + " platform");
      void* handle = l.platform->loadLibrary(path.c_str());
      if (!d.reason) {
        ASSERT_NE(handle, nullptr) << l.platform->libraryError();
        EXPECT_NE(l.platform->findSymbol(handle, "DSinit"), nullptr);
        l.platform->freeLibrary(handle);
        continue;
      }
      EXPECT_EQ(handle, nullptr);
      EXPECT_STREQ(l.platform->libraryError(), d.reason);
    }
  }
  scriptedState().libraryPassThrough = 0;
}

}  // namespace
