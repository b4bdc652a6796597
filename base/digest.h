// Digests of the game's state, for golden replays: a 64-bit FNV-1a hash fed
// field by field (never a record's raw bytes, so padding never counts), and
// the list of every digested table. Each table joins the list from the source
// file that defines it, so a table cannot exist in the program without being
// digested (scripts/check-replay-rules holds every global of the game's
// folders to that).
//
// Adding a table takes a digest function beside it and one line after its
// definition, in the same .cpp (the line must live in the file that defines
// the table: the linker keeps that file whenever the table is used):
//
//   BulletTable bulletTable;
//   const DigestedTable bulletTableDigested("bulletTable", bulletTable, digestBulletTable);
//
//   void digestBulletTable(Digest& d, const BulletTable& t) {  // declared in the table's header
//     for (const Bullet& b : t.slots) {
//       digestAdd(d, b.pos);  // every field, in declaration order
//       digestAdd(d, b.vel);
//       digestAdd(d, b.age);
//     }
//   }
//
// A global that is not game state (resource handles, frame pacing, the level,
// drawing scratch) says so on its definition line instead:
//
//   FrameClock frameClock;  // not digested: wall-clock pacing
//
// Adding a table moves every golden replay's digests: run scripts/update-replays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vec3.h"

constexpr uint64_t DIGEST_START = 0xcbf29ce484222325ull;

struct Digest {
  uint64_t hash = DIGEST_START;
  uint32_t nonFinite = 0;  // floats fed that were infinite or not a number
};

// Integers are fed as their little-endian bytes, floats as their bit pattern
// (a float that is not finite is also counted in Digest.nonFinite).
void digestBytes(Digest& d, const void* data, size_t size);
void digestAdd(Digest& d, int8_t v);
void digestAdd(Digest& d, uint8_t v);
void digestAdd(Digest& d, int16_t v);
void digestAdd(Digest& d, uint16_t v);
void digestAdd(Digest& d, int32_t v);
void digestAdd(Digest& d, uint32_t v);
void digestAdd(Digest& d, int64_t v);
void digestAdd(Digest& d, uint64_t v);
void digestAdd(Digest& d, float v);
void digestAdd(Digest& d, double v);
void digestAdd(Digest& d, const Vec3& v);
template <class T, size_t N>
void digestAdd(Digest& d, const T (&values)[N]) {
  for (const T& v : values) digestAdd(d, v);
}

// One entry of the list of digested tables: its name, the table and the
// function that feeds it field by field. Entries are kept sorted by name, so
// the order never depends on the order the linker lays out the files.
struct DigestedTable {
  template <class T>
  DigestedTable(const char* tableName, const T& table, void (*digest)(Digest&, const T&))
      : name(tableName),
        data(&table),
        size(sizeof(T)),
        digestFunction(reinterpret_cast<void (*)()>(digest)),
        call([](Digest& d, const void* t, void (*f)()) {
          reinterpret_cast<void (*)(Digest&, const T&)>(f)(d, *static_cast<const T*>(t));
        }),
        clearPadding(paddingClearer<T>()) {
    addDigestedTable(*this);
  }

  const char* name;
  const void* data;
  size_t size;
  void (*digestFunction)();  // the table's own function, called back through `call` with its type
  void (*call)(Digest& d, const void* table, void (*digest)());
  // Zeroes the padding bytes of a copy of the table; null where the compiler
  // cannot tell padding apart (then the field coverage test is not built).
  void (*clearPadding)(void* copy);
  mutable const DigestedTable* next = nullptr;  // linked in as later entries register

 private:
  template <class T>
  static void (*paddingClearer())(void*) {
#if defined(__has_builtin)
#if __has_builtin(__builtin_clear_padding)
    return [](void* copy) { __builtin_clear_padding(static_cast<T*>(copy)); };
#endif
#endif
    return nullptr;
  }
  static void addDigestedTable(DigestedTable& table);
};

// The first entry of the list (then follow `next`); null when none.
const DigestedTable* firstDigestedTable();
// The entry of that name, or null.
const DigestedTable* findDigestedTable(const char* name);
// The digest of one table as it is now, or of a copy laid out like it.
uint64_t digestTable(const DigestedTable& table);
uint64_t digestTableCopy(const DigestedTable& table, const void* copy);
// How many float fields of the table are infinite or not a number now. As
// every field of every table is digested, this checks every float the game
// keeps.
uint32_t nonFiniteFloats(const DigestedTable& table);
// The first table in list order holding a float that is not finite, or null
// when every float of every table is finite.
const DigestedTable* firstTableNotFinite();
// The digest of every table: each table's name and digest in list order.
uint64_t digestAllTables();
