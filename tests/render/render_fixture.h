// Shared set-up of the drawing tests: the recording device and the scripted
// platform in place, every table the drawing reads back at zero, and a way of
// reading the recorded calls as short text lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "base/camera.h"
#include "base/game_state.h"
#include "effects/bullets.h"
#include "effects/particles.h"
#include "gfx/recording_device.h"
#include "platform/scripted_platform.h"
#include "render/device_setup.h"
#include "render/level_draw.h"
#include "render/resources.h"
#include "render/scene.h"
#include "world/level.h"

// Forgets the ids in the tables without releasing anything on the device. Clearing by bytes suits
// plain data only: a table that gains a string or vector member must be reset by assignment, as
// particleTable is. A new table that drawing reads belongs here too, or its contents pass from one
// test to the next.
inline void resetRenderTables() {
  std::memset(&textureTable, 0, sizeof textureTable);
  std::memset(&meshTable, 0, sizeof meshTable);
  hudFont = 0;
  std::memset(&gameState, 0, sizeof gameState);
  std::memset(&frameClock, 0, sizeof frameClock);
  std::memset(&camera, 0, sizeof camera);
  std::memset(&actorTable, 0, sizeof actorTable);
  std::memset(&bulletTable, 0, sizeof bulletTable);
  std::memset(&levelTable, 0, sizeof levelTable);
  std::memset(&levelDrawTable, 0, sizeof levelDrawTable);
  particleTable = {};
  std::memset(&decalTable, 0, sizeof decalTable);
}

// A mesh of one triangle per subset, made on the device in use.
inline MeshId makeTestMesh(uint32_t subsets) {
  MeshData data;
  for (uint32_t i = 0; i < subsets; ++i) {
    for (int k = 0; k < 3; ++k) {
      data.vertices.push_back(MeshVertex{static_cast<float>(k), 0, 0, 0, 1, 0, 0, 0});
      // Subsets share no vertices: subset 1 uses indices 3 to 5. The indices have 16 bits, so this
      // works up to 21845 subsets.
      data.indices.push_back(static_cast<uint16_t>(3 * i + k));
    }
    data.subsets.push_back(MeshSubset{i, 1});
    data.materials.emplace_back();
  }
  // gfx must be set before this is called.
  return gfx->createMesh(data);
}

class RenderTest : public ::testing::Test {
 protected:
  // A derived fixture with its own SetUp has to call this one before it fills any table.
  void SetUp() override {
    gfx = recordingDevice();
    platform = scriptedPlatform();
    resetRenderTables();
  }
  // Keeps ids that a test wrote by hand from reaching a later test in the same program.
  void TearDown() override { resetRenderTables(); }

  RecordingLog& log() { return recordingLog(); }
  // The live list and not a copy: it grows with each recorded call and is emptied by clearCalls.
  const std::vector<GfxCall>& calls() { return recordingLog().calls(); }
};

// One recorded call as a line; the drawing calls name what they draw with.
inline std::string describeCall(const GfxCall& c) {
  // Longer text is cut to 255 characters.
  char s[256];
  // The meaning of a, b, c and d depends on the kind: b is the subset's number in a subset call,
  // but the number of triangles in a primitive draw.
  switch (c.kind) {
    case CALL_SET_RENDER_STATE:
      std::snprintf(s, sizeof s, "state %d=%u", c.a, c.b);
      break;
    case CALL_SET_VERTEX_FORMAT:
      std::snprintf(s, sizeof s, "format 0x%x", c.b);
      break;
    case CALL_SET_TEXTURE:
      std::snprintf(s, sizeof s, "texture %d", c.a);
      break;
    case CALL_SET_TRANSFORM:
      std::snprintf(s, sizeof s, "transform %d", c.a);
      break;
    case CALL_DRAW_SUBSET:
      std::snprintf(s, sizeof s, "subset %d.%u tex %u", c.a, c.b, c.c);
      break;
    case CALL_DRAW_PRIMITIVE_UP:
      // The vertex size in c is left out, so a test that cares about it has to compare it itself.
      std::snprintf(s, sizeof s, "draw %d x%u fvf 0x%x", c.a, c.b, c.d);
      break;
    case CALL_DRAW_TEXT:
      std::snprintf(s, sizeof s, "text %s", c.text);
      break;
    case CALL_CLEAR:
      std::snprintf(s, sizeof s, "clear %08X %g", c.c, c.z);
      break;
    case CALL_SET_TEXTURE_STAGE_STATE:
      std::snprintf(s, sizeof s, "stage%d %u=%u", c.a, c.c, c.b);
      break;
    case CALL_LIGHT_ENABLE:
      std::snprintf(s, sizeof s, "light %d on=%u", c.a, c.b);
      break;
    case CALL_CREATE_TEXTURE:
      std::snprintf(s, sizeof s, "create texture %d w%u mips %u", c.a, c.c, c.b);
      break;
    case CALL_RELEASE_TEXTURE:
      std::snprintf(s, sizeof s, "release texture %d", c.a);
      break;
    case CALL_INIT:
      return "init";
    case CALL_SHUTDOWN:
      return "shutdown";
    case CALL_SET_MATERIAL:
      return "material";
    case CALL_SET_LIGHT:
      return "light";
    case CALL_BEGIN_SCENE:
      return "begin";
    case CALL_END_SCENE:
      return "end";
    case CALL_PRESENT:
      return "present";
    case CALL_RESET:
      return "reset";
    default:
      // A kind without a line of its own still shows up by number, so an unexpected call cannot
      // slip past a comparison.
      std::snprintf(s, sizeof s, "call %d", c.kind);
      break;
  }
  return s;
}

// Keeps order and number, so comparing the whole list also catches extra, missing and swapped
// calls.
inline std::vector<std::string> describeCalls(const std::vector<GfxCall>& calls) {
  std::vector<std::string> out;
  for (const GfxCall& c : calls) out.push_back(describeCall(c));
  return out;
}

// The pointers lead into the list passed in, so they hold only until that list grows or is
// cleared; do not pass a temporary.
inline std::vector<const GfxCall*> callsOfKind(const std::vector<GfxCall>& calls, GfxCallKind kind) {
  std::vector<const GfxCall*> out;
  for (const GfxCall& c : calls)
    if (c.kind == kind) out.push_back(&c);
  return out;
}
