/*
 * Turns an SDL key event into the KeyDown that MapKeyDown takes. KeyOf classifies the key by its
 * symbol, or by its place on the keyboard when the layout gives no Latin letter; KeyDownOf adds
 * the plain character, the modifiers and the repeat flag. Nothing is kept between events.
 */
#include "hosts/window/sdl_keys.h"

namespace tyx::window {

namespace {

// Writes `letter` only when it returns Key::Letter; otherwise the caller's value stays. Digits and
// punctuation of the main block have no case here and come out as Key::Other.
Key KeyOf(const SDL_Keysym& sym, char& letter) {
  switch (sym.sym) {
    case SDLK_RETURN: return Key::Enter;
    case SDLK_KP_ENTER: return Key::KeypadEnter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    case SDLK_F6: return Key::F6;
    case SDLK_F7: return Key::F7;
    case SDLK_F8: return Key::F8;
    case SDLK_F9: return Key::F9;
    case SDLK_F10: return Key::F10;
    case SDLK_F11: return Key::F11;
    case SDLK_F12: return Key::F12;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_KP_0: return Key::Keypad0;
    case SDLK_KP_1: return Key::Keypad1;
    case SDLK_KP_2: return Key::Keypad2;
    case SDLK_KP_3: return Key::Keypad3;
    case SDLK_KP_4: return Key::Keypad4;
    case SDLK_KP_5: return Key::Keypad5;
    case SDLK_KP_6: return Key::Keypad6;
    case SDLK_KP_7: return Key::Keypad7;
    case SDLK_KP_8: return Key::Keypad8;
    case SDLK_KP_9: return Key::Keypad9;
    case SDLK_KP_PERIOD: return Key::KeypadPeriod;
    case SDLK_PAUSE: return Key::Pause;
    case SDLK_SCROLLLOCK: return Key::ScrollLock;
    default: break;
  }
  if (sym.sym >= 'a' && sym.sym <= 'z') {
    letter = static_cast<char>(sym.sym);
    return Key::Letter;
  }
  // A layout without Latin letters: the letter printed on a US keyboard.
  if (sym.sym >= 0x80 && (sym.sym & SDLK_SCANCODE_MASK) == 0 && sym.scancode >= SDL_SCANCODE_A &&
      sym.scancode <= SDL_SCANCODE_Z) {
    // SDL numbers the scancodes A to Z in a row, so the distance from A gives the letter: a
    // Cyrillic ф (0x444) at the place of US A becomes 'a' + 0.
    letter = static_cast<char>('a' + (sym.scancode - SDL_SCANCODE_A));
    return Key::Letter;
  }
  return Key::Other;
}

}  // namespace

KeyDown KeyDownOf(const SDL_KeyboardEvent& event) {
  KeyDown down;
  down.key = KeyOf(event.keysym, down.letter);
  // Printable ASCII only, 32 to 126. IsAltGrText compares a stroke's text with this when the key
  // is no letter, so '1' is kept although its key is Other.
  if (event.keysym.sym >= 32 && event.keysym.sym < 127) down.plain = static_cast<char>(event.keysym.sym);
  const Uint16 mod = event.keysym.mod;
  down.modifiers.shift = (mod & KMOD_SHIFT) != 0;
  // Left and right stay apart because MapKeyDown reads left Ctrl with right Alt as AltGr.
  down.modifiers.leftCtrl = (mod & KMOD_LCTRL) != 0;
  down.modifiers.rightCtrl = (mod & KMOD_RCTRL) != 0;
  down.modifiers.leftAlt = (mod & KMOD_LALT) != 0;
  down.modifiers.rightAlt = (mod & KMOD_RALT) != 0;
  down.modifiers.altGr = (mod & KMOD_MODE) != 0;
  down.modifiers.numLock = (mod & KMOD_NUM) != 0;
  down.repeat = event.repeat != 0;
  return down;
}

}  // namespace tyx::window
