// kestrelmoor-snapshot: renders the town of a data folder from a few fixed
// viewpoints with the game's own device, camera and level drawing, and writes
// each frame as a PNG. Needs a display (Xvfb serves).
//
//   kestrelmoor-snapshot RUN_DIR OUT_DIR     (RUN_DIR holds datlib/)
//
// --help prints the usage on standard output. Arguments it cannot use (a
// RUN_DIR without datlib, an OUT_DIR that is not a writable folder) are
// refused in one line with status 2; a level that does not load ends it with
// status 1 before any picture is written, so earlier pictures stay.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/population.h"
#include "base/camera.h"
#include "base/data_files.h"
#include "base/game_state.h"
#include "base/random.h"
#include "gfx/device.h"
#include "gfx/gl_device.h"
#include "platform/platform.h"
#include "render/device_setup.h"
#include "render/hud.h"
#include "render/level_draw.h"
#include "render/mesh_draw.h"
#include "render/people_draw.h"
#include "render/resources.h"
#include "render/scene.h"
#include "render/title_screen.h"
#include "shell/new_game.h"
#include "world/level.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

struct View {
  const char* name;
  Vec3 eye;
  float yaw, pitch;
};

const View VIEWS[] = {
    {"drop-point", {63.0f, 1.95f, -59.0f}, 5.1661735f, 0.05f},    // the player's eye facing 296 degrees
    {"over-deck", {16.0f, 26.0f, -24.0f}, -0.62f, -0.42f},        // above the deck looking at the plaza
    {"street", {25.0f, 1.7f, 54.0f}, 3.1415927f, 0.02f},          // down the street east of the north walk
    {"market", {0.5f, 1.7f, -44.0f}, 0.0f, 0.12f},                // across the market toward the deck
    {"market-paving", {-0.5f, 1.9f, -10.0f}, 3.1415927f, -0.1f},  // the player's eye on the market, facing south
};

// The crowd as the game draws it: lighting off, one draw per people sheet.
void drawCrowd() {
  gfx->setRenderState(RS_LIGHTING, 0);
  drawPeople();
  gfx->setRenderState(RS_LIGHTING, 1);
}

// Message boxes go to standard error: nobody is there to close them.
void printMessage(const char* caption, const char* text) { std::fprintf(stderr, "%s: %s\n", caption, text); }

int savePng(const std::string& path) {
  std::vector<uint32_t> argb(800 * 600);
  if (!glDeviceReadPixels(0, 0, 800, 600, argb.data())) return 0;
  std::vector<unsigned char> rgb(800 * 600 * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgb[3 * i] = (argb[i] >> 16) & 255;
    rgb[3 * i + 1] = (argb[i] >> 8) & 255;
    rgb[3 * i + 2] = argb[i] & 255;
  }
  return stbi_write_png(path.c_str(), 800, 600, 3, rgb.data(), 800 * 3) != 0;
}

}  // namespace

constexpr const char* USAGE =
    "usage: kestrelmoor-snapshot RUN_DIR OUT_DIR\n"
    "Renders the town of RUN_DIR/datlib (build/release/run after a build) from fixed viewpoints with the\n"
    "game's OpenGL device and writes one PNG per view into OUT_DIR, a folder that exists. Needs a display.\n";

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("%s", USAGE);
      return 0;
    }
  if (argc != 3) {
    if (argc > 3)
      std::fprintf(stderr, "kestrelmoor-snapshot: unexpected argument \"%s\": it takes RUN_DIR OUT_DIR (--help)\n",
                   argv[3]);
    else
      std::fprintf(stderr,
                   "kestrelmoor-snapshot: it takes RUN_DIR OUT_DIR, the folder holding datlib and the one for "
                   "the pictures (--help)\n");
    return 2;
  }
  for (int i = 1; i < 3; ++i)
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "kestrelmoor-snapshot: unknown argument \"%s\": it takes RUN_DIR OUT_DIR (--help)\n",
                   argv[i]);
      return 2;
    }
  std::string out = argv[2];
  // The pictures go into a folder that must already be there.
  struct stat info;
  if (stat(out.c_str(), &info) != 0) {
    std::fprintf(stderr, "kestrelmoor-snapshot: no output folder %s: %s\n", out.c_str(), std::strerror(errno));
    return 2;
  }
  if (!S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "kestrelmoor-snapshot: the output %s is not a folder\n", out.c_str());
    return 2;
  }
  if (access(out.c_str(), W_OK) != 0) {
    std::fprintf(stderr, "kestrelmoor-snapshot: cannot write into the output folder %s\n", out.c_str());
    return 2;
  }
  const std::string data = std::string(argv[1]) + "/datlib";
  if (stat(data.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    std::fprintf(
        stderr, "kestrelmoor-snapshot: RUN_DIR %s holds no datlib folder%s\n", argv[1],
        std::strstr(argv[1], "datlib") ? ": give the folder that holds it" : " (build/release/run after a build)");
    return 2;
  }
  if (out[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) out = std::string(cwd) + "/" + out;
  }
  // The game reads its data relative to the working directory.
  if (chdir(argv[1]) != 0) {
    std::fprintf(stderr, "kestrelmoor-snapshot: cannot enter the run folder %s: %s\n", argv[1], std::strerror(errno));
    return 2;
  }
  static Platform quiet = *sdlPlatform();
  quiet.messageBox = printMessage;
  platform = &quiet;
  gfx = glDevice();
  gameState.mainWindow = platform->createWindow("Kestrelmoor snapshot", "template", 0, 0, 800, 600);
  if (!gameState.mainWindow || !createDevice()) {
    std::fprintf(stderr, "kestrelmoor-snapshot: no graphics device (it needs a display)\n");
    return 1;
  }
  createHudFont(20);
  int ok = 1;
  // Pictures of an empty world would only overwrite good ones.
  if (!loadDrawnLevel(LEVEL_FILE, 0, LEVEL_SCALE)) {
    const char* why = "it does not load";
    for (int i = 0; i < unusableFiles.count; ++i)
      if (std::strcmp(unusableFiles.files[i].path, LEVEL_FILE) == 0) why = unusableFiles.files[i].failure.reason;
    std::fprintf(stderr, "kestrelmoor-snapshot: cannot use the level %s in %s: %s; no picture written\n", LEVEL_FILE,
                 argv[1], why);
    releaseHudFont();
    releaseDevice();
    platform->destroyWindow();
    return 1;
  }
  // One picture: the lit level from the view, what `extra` adds, saved as <name>.png.
  auto shoot = [&](const char* name, Vec3 eye, float yaw, float pitch, void (*extra)()) {
    camera.eye = eye;
    camera.yaw = yaw;
    camera.pitch = pitch;
    camera.roll = 0;
    gfx->clear(CLEAR_COLOR, 1.0f);
    gfx->beginScene();
    setCameraMatrices();
    gfx->setRenderState(RS_LIGHTING, 1);
    drawLevel(0);
    if (extra) extra();
    gfx->endScene();
    const std::string path = out + "/" + name + ".png";
    if (!savePng(path)) {
      std::fprintf(stderr, "kestrelmoor-snapshot: cannot write %s\n", path.c_str());
      ok = 0;
    } else
      std::printf("%s\n", path.c_str());
    gfx->present();
  };
  for (const View& v : VIEWS) shoot(v.name, v.eye, v.yaw, v.pitch, nullptr);
  // A new game's crowd, and the people topped up on the plaza over the
  // first 240 frames of play, before anyone moves.
  seedRandom(20);
  newGame();
  for (uint32_t frame = 0; frame < 240; ++frame) {
    gameState.frameCounter = frame;
    replenishCrowd();
  }
  const View crowdViews[] = {
      {"crowd-market", {-3.0f, 2.2f, -49.0f}, 0.15f, 0.02f},
      {"crowd-plaza", {5.0f, 15.5f, -14.0f}, -0.2f, -0.3f},
  };
  for (const View& v : crowdViews) shoot(v.name, v.eye, v.yaw, v.pitch, drawCrowd);

  // The six figures in a row on the market facing the camera, the five kinds of people and the player, and
  // the woman in green alone close up at her feet, where a neighbouring cell's picture would show.
  actorTable = ActorTable{};
  for (int kind = 1; kind < ACTOR_KINDS; ++kind) {
    Actor& a = actorTable.slots[kind];
    a.kind = kind;
    a.pos = Vec3{-4.5f + 1.8f * static_cast<float>(kind - 1), 0.0f, -40.0f};
    a.yaw = 3.1415927f;
  }
  shoot("figures", Vec3{0.0f, 1.1f, -45.6f}, 0.0f, -0.03f, drawCrowd);
  actorTable = ActorTable{};
  actorTable.slots[1].kind = 5;
  actorTable.slots[1].pos = Vec3{0.0f, 0.0f, -40.0f};
  actorTable.slots[1].yaw = 3.1415927f;
  shoot("figure-feet", Vec3{0.0f, 0.45f, -41.3f}, 0.0f, -0.15f, drawCrowd);

  // The four weapon meshes at their draw scales, side on, in front of the market camera.
  for (int slot = 0; slot < MESH_SLOTS; ++slot) loadMesh(MESH_FILES[slot], slot);
  shoot("weapons", Vec3{0.5f, 1.5f, -44.0f}, 0, 0, [] {
    const float half = 1.5707963f;
    drawMesh(-0.1f, 1.55f, -42.5f, 0, half, 0, 0.25f, TEX_W_MG, MESH_W_MG);
    drawMesh(1.0f, 1.55f, -42.5f, 0, half + 0.5f, 0, 0.2f, TEX_W_C4, MESH_W_C4);
    drawMesh(0.2f, 1.2f, -42.5f, 0, half, 0, 0.5f, TEX_SHOT, MESH_SHOT);
    drawMesh(1.0f, 1.2f, -42.5f, 0.3f, 0.6f, 0, 0.2f, TEX_W_PRE, MESH_W_PRE);
  });
  releaseMeshes();

  // The title screen as the game shows it.
  gameState.screen = SCREEN_TITLE;
  gfx->clear(CLEAR_COLOR, 1.0f);
  gfx->beginScene();
  drawTitleScreen();
  gfx->endScene();
  if (!savePng(out + "/title.png")) {
    std::fprintf(stderr, "kestrelmoor-snapshot: cannot write %s\n", (out + "/title.png").c_str());
    ok = 0;
  } else
    std::printf("%s\n", (out + "/title.png").c_str());
  gfx->present();

  unloadDrawnLevel(0);
  releaseHudFont();
  releaseDevice();
  platform->destroyWindow();
  return ok ? 0 : 1;
}
