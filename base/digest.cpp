/*
 * Hashes the registered tables with FNV-1a and keeps them in one linked list sorted by name. Each
 * DigestedTable links itself in from its constructor, and the queries then walk that list. A table
 * is fed through its stored `call` into a fresh Digest, so its hash and its non-finite count start
 * anew each time.
 */
#include "base/digest.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr uint64_t FNV_PRIME = 0x100000001b3ull;

// Constant-initialised, so it is valid before any entry registers itself.
const DigestedTable* digestedTables = nullptr;

// Shifting picks the bytes by value, lowest first, so the machine's byte order does not matter:
// 0x0102 in two bytes feeds 02, then 01.
void digestLittleEndian(Digest& d, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    d.hash ^= static_cast<uint8_t>(v >> (8 * i));
    d.hash *= FNV_PRIME;
  }
}

}  // namespace

void digestBytes(Digest& d, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    d.hash ^= p[i];
    d.hash *= FNV_PRIME;
  }
}

void digestAdd(Digest& d, int8_t v) { digestLittleEndian(d, static_cast<uint8_t>(v), 1); }
void digestAdd(Digest& d, uint8_t v) { digestLittleEndian(d, v, 1); }
void digestAdd(Digest& d, int16_t v) { digestLittleEndian(d, static_cast<uint16_t>(v), 2); }
void digestAdd(Digest& d, uint16_t v) { digestLittleEndian(d, v, 2); }
void digestAdd(Digest& d, int32_t v) { digestLittleEndian(d, static_cast<uint32_t>(v), 4); }
void digestAdd(Digest& d, uint32_t v) { digestLittleEndian(d, v, 4); }
void digestAdd(Digest& d, int64_t v) { digestLittleEndian(d, static_cast<uint64_t>(v), 8); }
void digestAdd(Digest& d, uint64_t v) { digestLittleEndian(d, v, 8); }
// Feeding the bits makes 0.0 and -0.0 hash differently, although they compare equal.
void digestAdd(Digest& d, float v) {
  if (!std::isfinite(v)) d.nonFinite++;
  digestLittleEndian(d, std::bit_cast<uint32_t>(v), 4);
}
void digestAdd(Digest& d, double v) {
  if (!std::isfinite(v)) d.nonFinite++;
  digestLittleEndian(d, std::bit_cast<uint64_t>(v), 8);
}
void digestAdd(Digest& d, const Vec3& v) {
  digestAdd(d, v.x);
  digestAdd(d, v.y);
  digestAdd(d, v.z);
}

// Walks the links rather than the entries, so inserting at the head needs no special case. An
// entry whose name is already listed goes in front of the older one, and a search by name then
// finds the newer.
void DigestedTable::addDigestedTable(DigestedTable& table) {
  // Insertion keeps the list sorted by name.
  const DigestedTable** link = &digestedTables;
  while (*link && std::strcmp((*link)->name, table.name) < 0) link = &(*link)->next;
  table.next = *link;
  *link = &table;
}

const DigestedTable* firstDigestedTable() { return digestedTables; }

const DigestedTable* findDigestedTable(const char* name) {
  for (const DigestedTable* t = digestedTables; t; t = t->next)
    if (std::strcmp(t->name, name) == 0) return t;
  return nullptr;
}

// The copy must have the table's own type and layout, because `call` casts the pointer back to
// that type.
uint64_t digestTableCopy(const DigestedTable& table, const void* copy) {
  Digest d;
  table.call(d, copy, table.digestFunction);
  return d.hash;
}

uint64_t digestTable(const DigestedTable& table) { return digestTableCopy(table, table.data); }

uint32_t nonFiniteFloats(const DigestedTable& table) {
  Digest d;
  table.call(d, table.data, table.digestFunction);
  return d.nonFinite;
}

const DigestedTable* firstTableNotFinite() {
  for (const DigestedTable* t = digestedTables; t; t = t->next)
    if (nonFiniteFloats(*t) != 0) return t;
  return nullptr;
}

uint64_t digestAllTables() {
  Digest all;
  for (const DigestedTable* t = digestedTables; t; t = t->next) {
    // The + 1 feeds the terminating zero too, which marks where the name ends.
    digestBytes(all, t->name, std::strlen(t->name) + 1);
    // Only the table's finished hash goes in; its non-finite count stays behind in the table's own
    // Digest.
    digestAdd(all, digestTable(*t));
  }
  return all.hash;
}
