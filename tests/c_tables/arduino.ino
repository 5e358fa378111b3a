#include <Arduino.h>

// smiley, one row per byte
const byte smiley[] PROGMEM = {
  B00111100,
  B01000010,
  B10100101,
  B10000001,
  0b10100101, 0b10011001,
  B01000010, B00111100
};

void setup() { Serial.begin(9600); }
void loop() { for (byte row = 0; row < 8; ++row) Serial.println(pgm_read_byte(&smiley[row]), BIN); }
