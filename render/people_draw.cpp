#include "render/people_draw.h"

#include <climits>
#include <cmath>
#include <vector>

#include "actors/actor.h"
#include "gfx/matrix.h"
#include "render/resources.h"

namespace {

constexpr int PEOPLE_SHEETS = 3;
// The sheet of sprite t is texture slot t.
static_assert(TEX_PASSERBY1 == 1 && TEX_PASSERBY2 == 2 && TEX_PASSERBY3 == 3);

constexpr float QUARTER_TURN = 1.570796f;
constexpr float FIGURE_HEIGHT = 2.0f;  // the half width is 1: the corner columns sit 1 to each side

// Working storage of drawPeople, refilled for each sheet.
VertexPosTex peopleVertices[ACTOR_SLOTS * FIGURE_MAX_VERTICES];  // not digested: drawing scratch

// Where each picture lies on a sheet, by row (sprite half) and side (0 the
// front, 1 the back).
constexpr UvRect PICTURES[2][2] = {{{0.0f, 0.0f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}},
                                   {{0.0f, 0.5f, 0.5f, 1.0f}, {0.5f, 0.5f, 1.0f, 1.0f}}};

// The showing part of each picture of a sheet, and the texture it was measured on.
struct SheetMeasure {
  TextureId texture;  // 0 = not measured
  PicturePart pictures[2][2];
};
SheetMeasure sheetMeasures[PEOPLE_SHEETS + 1];  // not digested: drawing data measured from the sheets at load
int figureTrimming = 1;                         // not digested: a drawing switch for reference pictures

// Whether the levels halve in turn from level 0, each holding its pixels.
bool levelsHalve(const Image& image) {
  const uint32_t w = image.width(), h = image.height();
  for (size_t n = 0; n < image.levels.size(); ++n) {
    const ImageLevel& l = image.levels[n];
    const uint32_t lw = w >> n ? w >> n : 1, lh = h >> n ? h >> n : 1;
    if (l.width != lw || l.height != lh || l.argb.size() != static_cast<size_t>(lw) * lh) return false;
  }
  return !image.levels.empty() && w > 0 && h > 0;
}

long wrapped(long i, long n) { return ((i % n) + n) % n; }

// The four corners of one side of a figure showing `part` of the picture
// `whole`: the side spans the corner columns (x0, z0) and (x1, z1), whole's
// left edge (u0) on column 0 unless `reversed` puts it on column 1, its top
// edge at height `top` and its bottom at `foot`. The corners are named by
// their texture coordinates: hi and lo u, top and foot v. The end points are
// weighted so that a whole picture's corners land on the columns exactly.
void sideCorners(const UvRect& part, const UvRect& whole, bool reversed, float x0, float z0, float x1, float z1,
                 float top, float foot, VertexPosTex& hiTop, VertexPosTex& loTop, VertexPosTex& loFoot,
                 VertexPosTex& hiFoot) {
  auto across = [&](float u) {
    const float t = (u - whole.u0) / (whole.u1 - whole.u0);
    return reversed ? 1.0f - t : t;
  };
  auto down = [&](float v) { return (v - whole.v0) / (whole.v1 - whole.v0); };
  const float tHi = across(part.u1), tLo = across(part.u0);
  const float sTop = down(part.v0), sFoot = down(part.v1);
  const float hiX = x0 * (1.0f - tHi) + x1 * tHi, hiZ = z0 * (1.0f - tHi) + z1 * tHi;
  const float loX = x0 * (1.0f - tLo) + x1 * tLo, loZ = z0 * (1.0f - tLo) + z1 * tLo;
  const float yTop = top * (1.0f - sTop) + foot * sTop, yFoot = top * (1.0f - sFoot) + foot * sFoot;
  hiTop = {hiX, yTop, hiZ, part.u1, part.v0};
  loTop = {loX, yTop, loZ, part.u0, part.v0};
  loFoot = {loX, yFoot, loZ, part.u0, part.v1};
  hiFoot = {hiX, yFoot, hiZ, part.u1, part.v1};
}

}  // namespace

PicturePart showingPart(const Image& image, const UvRect& region) {
  PicturePart whole = {1, {region}};
  if (!levelsHalve(image)) return whole;
  // Rows are looked at in bands of half a texel of level 0, on which every
  // level's sampling reach begins and ends.
  const double bandsPerV = 2.0 * image.height();
  const long bandLo = static_cast<long>(std::floor(region.v0 * bandsPerV));
  const long bandHi = static_cast<long>(std::ceil(region.v1 * bandsPerV)) - 1;
  if (bandHi < bandLo) return PicturePart{};
  const size_t bands = static_cast<size_t>(bandHi - bandLo + 1);
  std::vector<double> lowU(bands, 2.0), highU(bands, -2.0);
  for (const ImageLevel& l : image.levels) {
    const long w = static_cast<long>(l.width), h = static_cast<long>(l.height);
    // A bilinear sample at u reads texels floor(u w - 1/2) and the one after
    // (wrapping round), so texel i is read for u in [(i - 1/2) / w, (i + 3/2) / w).
    // The texels read anywhere in the region:
    const long iLo = static_cast<long>(std::floor(region.u0 * w - 1.5)) + 1;
    const long iHi = static_cast<long>(std::floor(region.u1 * w + 0.5));
    const long jLo = static_cast<long>(std::floor(region.v0 * h - 1.5)) + 1;
    const long jHi = static_cast<long>(std::floor(region.v1 * h + 0.5));
    for (long j = jLo; j <= jHi; ++j) {
      const uint32_t* row = &l.argb[static_cast<size_t>(wrapped(j, h)) * l.width];
      long minI = LONG_MAX, maxI = LONG_MIN;
      for (long i = iLo; i <= iHi; ++i) {
        if ((row[wrapped(i, w)] >> 24) == 0) continue;
        if (i < minI) minI = i;
        maxI = i;
      }
      if (minI > maxI) continue;
      const double u0 = (static_cast<double>(minI) - 0.5) / static_cast<double>(w);
      const double u1 = (static_cast<double>(maxI) + 1.5) / static_cast<double>(w);
      // Rows j - 1/2 to j + 3/2 of this level, in bands (whole numbers).
      const long first = static_cast<long>(std::floor((static_cast<double>(j) - 0.5) / h * bandsPerV));
      const long last = static_cast<long>(std::ceil((static_cast<double>(j) + 1.5) / h * bandsPerV)) - 1;
      for (long b = first < bandLo ? bandLo : first; b <= last && b <= bandHi; ++b) {
        const size_t k = static_cast<size_t>(b - bandLo);
        lowU[k] = std::fmin(lowU[k], u0);
        highU[k] = std::fmax(highU[k], u1);
      }
    }
  }
  // Runs of bands that can show, widened and kept within the region.
  const double marginU = 0.5 / image.width(), marginV = 0.5 / image.height();
  UvRect runs[64];
  int count = 0;
  for (size_t k = 0; k < bands;) {
    if (lowU[k] > highU[k]) {
      ++k;
      continue;
    }
    double u0 = lowU[k], u1 = highU[k];
    const size_t start = k;
    for (; k < bands && lowU[k] <= highU[k]; ++k) {
      u0 = std::fmin(u0, lowU[k]);
      u1 = std::fmax(u1, highU[k]);
    }
    const UvRect r = {
        static_cast<float>(std::fmax(region.u0, u0 - marginU)),
        static_cast<float>(std::fmax(region.v0, (bandLo + static_cast<double>(start)) / bandsPerV - marginV)),
        static_cast<float>(std::fmin(region.u1, u1 + marginU)),
        static_cast<float>(std::fmin(region.v1, (bandLo + static_cast<double>(k)) / bandsPerV + marginV))};
    if (r.u0 >= r.u1 || r.v0 >= r.v1) continue;
    // Widened runs that meet are one; past the store's room the rest join the last.
    if (count > 0 && (r.v0 <= runs[count - 1].v1 || count == 64)) {
      UvRect& last = runs[count - 1];
      last = {std::fmin(last.u0, r.u0), last.v0, std::fmax(last.u1, r.u1), r.v1};
    } else {
      runs[count++] = r;
    }
  }
  // The closest neighbours joined until there are few enough.
  while (count > PART_BOXES) {
    int best = 0;
    for (int i = 1; i + 1 < count; ++i)
      if (runs[i + 1].v0 - runs[i].v1 < runs[best + 1].v0 - runs[best].v1) best = i;
    runs[best] = {std::fmin(runs[best].u0, runs[best + 1].u0), runs[best].v0,
                  std::fmax(runs[best].u1, runs[best + 1].u1), runs[best + 1].v1};
    for (int i = best + 1; i + 1 < count; ++i) runs[i] = runs[i + 1];
    --count;
  }
  PicturePart part = {};
  part.count = count;
  for (int i = 0; i < count; ++i) part.boxes[i] = runs[i];
  return part;
}

void measureSheet(int sheet, const Image& image, TextureId texture) {
  if (sheet < 1 || sheet > PEOPLE_SHEETS) return;
  SheetMeasure& m = sheetMeasures[sheet];
  m.texture = 0;
  if (!texture) return;
  for (int row = 0; row < 2; ++row)
    for (int side = 0; side < 2; ++side) m.pictures[row][side] = showingPart(image, PICTURES[row][side]);
  m.texture = texture;
}

void forgetSheetMeasures() {
  for (SheetMeasure& m : sheetMeasures) m = SheetMeasure{};
}

void setFigureTrimming(int on) { figureTrimming = on ? 1 : 0; }

int buildFigure(int slot, VertexPosTex* out) {
  const Actor& a = actorTable.slots[slot];
  const ActorKind& kind = actorKindTable.kinds[a.kind];
  const int row = kind.spriteHalf ? 1 : 0;
  const UvRect& wholeFront = PICTURES[row][0];
  const UvRect& wholeBack = PICTURES[row][1];
  PicturePart front = {1, {wholeFront}}, back = {1, {wholeBack}};
  const int sheet = kind.sprite;
  if (figureTrimming && sheet >= 1 && sheet <= PEOPLE_SHEETS && sheetMeasures[sheet].texture &&
      textureTable.slots[sheet] == sheetMeasures[sheet].texture) {
    front = sheetMeasures[sheet].pictures[row][0];
    back = sheetMeasures[sheet].pictures[row][1];
  }
  // The actor's right side and left side, 1 away from the feet.
  const float rightX = a.pos.x + std::sin(a.yaw + QUARTER_TURN);
  const float rightZ = a.pos.z + std::cos(a.yaw + QUARTER_TURN);
  const float leftX = a.pos.x + std::sin(a.yaw - QUARTER_TURN);
  const float leftZ = a.pos.z + std::cos(a.yaw - QUARTER_TURN);
  const float foot = a.pos.y;
  const float top = a.pos.y + FIGURE_HEIGHT;
  // The front side (left half of the sheet, its u growing from the left
  // column to the right one) winds clockwise seen from where the actor
  // faces, the back side (right half, u growing from the right column to the
  // left) seen from behind; either way the picture's left edge is on the
  // viewer's right.
  int n = 0;
  for (int b = 0; b < front.count; ++b) {
    VertexPosTex topRight, topLeft, bottomLeft, bottomRight;
    sideCorners(front.boxes[b], wholeFront, false, leftX, leftZ, rightX, rightZ, top, foot, topRight, topLeft,
                bottomLeft, bottomRight);
    out[n++] = topRight;
    out[n++] = topLeft;
    out[n++] = bottomLeft;
    out[n++] = bottomRight;
    out[n++] = topRight;
    out[n++] = bottomLeft;
  }
  // The back's left edge (u 0.5) is on the right column.
  for (int b = 0; b < back.count; ++b) {
    VertexPosTex topRight, topLeft, bottomLeft, bottomRight;
    sideCorners(back.boxes[b], wholeBack, true, leftX, leftZ, rightX, rightZ, top, foot, topLeft, topRight, bottomRight,
                bottomLeft);
    out[n++] = bottomRight;
    out[n++] = bottomLeft;
    out[n++] = topLeft;
    out[n++] = topRight;
    out[n++] = bottomRight;
    out[n++] = topLeft;
  }
  return n;
}

void drawPeople() {
  gfx->setTransform(TRANSFORM_WORLD, matrixIdentity());
  gfx->setVertexFormat(FVF_POS_TEX);
  for (int sheet = 1; sheet <= PEOPLE_SHEETS; ++sheet) {
    uint32_t vertices = 0;
    for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
      const int32_t kind = actorTable.slots[slot].kind;
      if (kind == 0 || actorKindTable.kinds[kind].sprite != sheet) continue;
      vertices += static_cast<uint32_t>(buildFigure(slot, &peopleVertices[vertices]));
    }
    // Figures whose pictures show nothing at all draw nothing.
    if (vertices == 0) continue;
    gfx->setTexture(0, textureTable.slots[sheet]);
    gfx->drawPrimitiveUP(PRIM_TRIANGLE_LIST, vertices / 3, peopleVertices, sizeof(VertexPosTex));
  }
}
