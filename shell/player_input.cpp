#include "shell/player_input.h"

#include "actors/actor.h"
#include "base/game_state.h"
#include "platform/platform.h"

const float MOUSE_TURN_PER_PIXEL[MOUSE_MODE_COUNT] = {
    0.0f,
    0.0069813156f,  // 0.4 degrees
    0.009599309f,   // 0.55 degrees
    0.004363322f,   // 0.25 degrees
    0.0069813156f,  // 0.4 degrees, vertical inverted
};

namespace {

struct KeyBit {
  uint8_t vk;
  int pressOnly;  // 1: only on the frame the key goes down
  uint16_t bit;
};

// The keys that steer, in the order their bits are added.
constexpr KeyBit KEY_BITS[] = {
    {'W', 0, CTRL_FORWARD},       {'S', 0, CTRL_BACK},
    {'A', 0, CTRL_STRAFE_LEFT},   {'D', 0, CTRL_STRAFE_RIGHT},
    {VK_UP, 0, CTRL_LOOK_UP},     {VK_DOWN, 0, CTRL_LOOK_DOWN},
    {VK_LEFT, 0, CTRL_TURN_LEFT}, {VK_RIGHT, 0, CTRL_TURN_RIGHT},
    {VK_SPACE, 1, CTRL_JUMP},     {VK_CONTROL, 0, CTRL_FIRE},
};

int32_t nextWeapon(int32_t weapon) {
  weapon += 1;
  return weapon >= WEAPON_COUNT ? WEAPON_MG : weapon;
}

}  // namespace

void readMouseDelta(int* dx, int* dy) { platform->readMouseDelta(dx, dy); }

void readPlayerInput() {
  // The index comes from the new game; a value outside the table steers nothing.
  if (gameState.playerActor < 0 || gameState.playerActor >= ACTOR_SLOTS) return;
  // The slot is steered whether or not anyone stands in it: whoever is placed
  // there next is the player.
  Actor& player = actorTable.slots[gameState.playerActor];

  uint16_t controls = 0;
  for (const KeyBit& k : KEY_BITS)
    if (k.pressOnly ? keyPressed(k.vk) : keyDown(k.vk)) controls |= k.bit;
  player.controls = controls;

  if (keyPressed(VK_SHIFT)) player.weapon = nextWeapon(player.weapon);
  if (keyPressed(VK_F1)) {
    gameState.viewMode += 1;
    if (gameState.viewMode >= VIEW_MODE_COUNT) gameState.viewMode = VIEW_FIRST_PERSON;
  }
  if (keyPressed(VK_F2)) {
    gameState.mouseMode += 1;
    if (gameState.mouseMode >= MOUSE_MODE_COUNT) {
      gameState.mouseMode = MOUSE_OFF;
      platform->setMouseLook(0);
    }
    // Mouse look has just come on: the cursor goes and what the mouse did
    // before is forgotten.
    if (gameState.mouseMode == MOUSE_NORMAL) {
      platform->setMouseLook(1);
      readMouseDelta(nullptr, nullptr);
    }
  }
  if (gameState.mouseMode == MOUSE_OFF) return;

  // In mouse look the turning starts from nothing every frame; the arrow
  // keys' turn is added on top by the actor pass.
  player.pitchRate = 0.0f;
  player.yawRate = 0.0f;
  int dx = 0;
  int dy = 0;
  readMouseDelta(&dx, &dy);
  const float k = MOUSE_TURN_PER_PIXEL[gameState.mouseMode];
  const float up = gameState.mouseMode == MOUSE_INVERTED ? static_cast<float>(-dy) : static_cast<float>(dy);
  player.yawRate = -static_cast<float>(dx) * k;
  player.pitchRate = up * k;

  if (keyDown(VK_LBUTTON)) player.controls |= CTRL_FIRE;
  if (keyPressed(VK_RBUTTON)) player.weapon = nextWeapon(player.weapon);
}
