// quarter sine, 16 steps, 0 to 255
const unsigned char sine_table[16] = {
    0,  25,  50,  74,
   98, 120, 142, 162,
  180, 197, 212, 225,
  236, 244, 250, 254
};
