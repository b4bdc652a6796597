/*
 * Decides whether a library file is whole and of the right kind by reading its ELF headers,
 * without mapping or loading it. checkLibraryFile opens the path, requires a regular file and
 * hands the descriptor and size to checkOpenFile, which compares the ranges named in the headers
 * with that size. The first failed test ends the check through refuse, which writes the reason and
 * supplies the 0 to return; on success the reason buffer is left untouched.
 */
#include "platform/library_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// This process's own kind of ELF file.
#if __SIZEOF_POINTER__ == 8
constexpr unsigned char NATIVE_CLASS = ELFCLASS64;
#else
constexpr unsigned char NATIVE_CLASS = ELFCLASS32;
#endif
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char NATIVE_DATA = ELFDATA2LSB;
#else
constexpr unsigned char NATIVE_DATA = ELFDATA2MSB;
#endif
#if defined(__x86_64__)
constexpr int NATIVE_MACHINE = EM_X86_64;
#elif defined(__i386__)
constexpr int NATIVE_MACHINE = EM_386;
#elif defined(__aarch64__)
constexpr int NATIVE_MACHINE = EM_AARCH64;
#elif defined(__arm__)
constexpr int NATIVE_MACHINE = EM_ARM;
#elif defined(__riscv)
constexpr int NATIVE_MACHINE = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int NATIVE_MACHINE = EM_PPC64;
#elif defined(__s390x__)
constexpr int NATIVE_MACHINE = EM_S390;
#else
// A negative value switches off the machine comparison in checkOpenFile.
constexpr int NATIVE_MACHINE = -1;  // not known here: the loader judges the machine
#endif

int refuse(char* reason, size_t reasonSize, const char* why) {
  if (reason && reasonSize) std::snprintf(reason, reasonSize, "%s", why);
  return 0;
}

// A short read counts as failure, so on success the whole structure is filled. pread takes its own
// offset, so calls do not depend on their order.
int readAt(int fd, uint64_t at, void* into, size_t bytes) {
  const ssize_t got = pread(fd, into, bytes, static_cast<off_t>(at));
  return got >= 0 && static_cast<size_t>(got) == bytes;
}

int checkOpenFile(int fd, uint64_t fileSize, char* reason, size_t reasonSize) {
  ElfW(Ehdr) header;
  // The order matters: e_ident is compared only after the header has been read in full.
  if (fileSize < sizeof header || !readAt(fd, 0, &header, sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return refuse(reason, reasonSize, "not an ELF file");
  // Must precede the tests below: the wider fields were read through this process's own header
  // layout and mean nothing for another class or byte order.
  if (header.e_ident[EI_CLASS] != NATIVE_CLASS || header.e_ident[EI_DATA] != NATIVE_DATA ||
      (NATIVE_MACHINE >= 0 && header.e_machine != NATIVE_MACHINE))
    return refuse(reason, reasonSize, "an ELF file for another machine");
  if (header.e_type != ET_DYN) return refuse(reason, reasonSize, "an ELF file that is not a shared library");
  // The loop below steps by sizeof(ElfW(Phdr)), so the file's entry size must match it. PN_XNUM
  // marks a count too large for e_phnum, which therefore cannot be used as one.
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
    return refuse(reason, reasonSize, "an ELF file with damaged program headers");
  const uint64_t tableBytes = uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
  // Subtracting avoids a sum that could wrap, and the first test keeps the subtraction from going
  // below zero. With 1000 bytes, an offset of 900 and a table of 168, 168 > 100 refuses the file.
  if (header.e_phoff > fileSize || tableBytes > fileSize - header.e_phoff)
    return refuse(reason, reasonSize, "cut short: its program headers reach past the end of the file");
  for (unsigned i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment;
    if (!readAt(fd, header.e_phoff + uint64_t(i) * sizeof segment, &segment, sizeof segment))
      return refuse(reason, reasonSize, "cannot be read");
    // Other segment types are not mapped on their own. For loadable ones p_filesz is what counts,
    // as p_memsz may be larger for zero-filled data.
    if (segment.p_type != PT_LOAD) continue;
    if (segment.p_offset > fileSize || segment.p_filesz > fileSize - segment.p_offset)
      return refuse(reason, reasonSize, "cut short: a loadable segment reaches past the end of the file");
  }
  // The loader never reads the section headers, but they end the file: a
  // file cut anywhere has lost them, and it is refused whole rather than
  // trusted in part.
  const uint64_t sectionBytes = uint64_t(header.e_shnum) * header.e_shentsize;
  // A file without section headers has 0 for both offset and count and passes.
  if (header.e_shoff > fileSize || sectionBytes > fileSize - header.e_shoff)
    return refuse(reason, reasonSize, "cut short: its section headers reach past the end of the file");
  return 1;
}

}  // namespace

int checkLibraryFile(const char* path, char* reason, size_t reasonSize) {
  if (!path) return refuse(reason, reasonSize, "no path");
  // Opened without waiting, so that a pipe is refused instead of blocking.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse(reason, reasonSize, std::strerror(errno));
  struct stat st;
  int ok;
  // Asks about the open descriptor, not the path, so the size belongs to the very file being read
  // even if the path is replaced meanwhile.
  if (fstat(fd, &st) != 0)
    ok = refuse(reason, reasonSize, std::strerror(errno));
  else if (!S_ISREG(st.st_mode))
    ok = refuse(reason, reasonSize, "not a regular file");
  else
    ok = checkOpenFile(fd, static_cast<uint64_t>(st.st_size), reason, reasonSize);
  // Every outcome after a successful open meets here, so the descriptor is closed exactly once.
  close(fd);
  return ok;
}
