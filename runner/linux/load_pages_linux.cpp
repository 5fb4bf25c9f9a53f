#include "load_pages.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QFile>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
template <class T>
bool readAt(QFile& f, qint64 offset, T* out, qint64 count = 1) {
  const qint64 bytes = static_cast<qint64>(sizeof(T)) * count;
  return f.seek(offset) && f.read(reinterpret_cast<char*>(out), bytes) == bytes;
}
}  // namespace

void releaseLoadOnlyPages(const void* symbol) {
  Dl_info info{};
  if (!symbol || !dladdr(symbol, &info) || !info.dli_fname || !info.dli_fbase) return;
  QFile f(QFile::decodeName(info.dli_fname));
  if (!f.open(QIODevice::ReadOnly)) return;
  Elf64_Ehdr eh;
  if (!readAt(f, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 || eh.e_shstrndx >= eh.e_shnum)
    return;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  if (!readAt(f, static_cast<qint64>(eh.e_shoff), sections.data(), eh.e_shnum)) return;
  const Elf64_Shdr& names = sections[eh.e_shstrndx];
  for (int i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr& s = sections[i];
    char name[16] = {};
    if ((s.sh_type != SHT_RELA && s.sh_type != SHT_PROGBITS) ||
        !readAt(f, static_cast<qint64>(names.sh_offset + s.sh_name), name, 15))
      continue;
    if (std::strcmp(name, ".rela.dyn") != 0 && std::strcmp(name, ".text.startup") != 0) continue;
    // Only whole pages inside the section: its first and last page may hold other data.
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(info.dli_fbase) + s.sh_addr;
    const std::uintptr_t from = (begin + page - 1) & ~(page - 1), to = (begin + s.sh_size) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  }
}
