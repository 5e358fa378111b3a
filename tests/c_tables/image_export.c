/* an image exported as C source: its size and its pixels in one structure */
static const struct {
  unsigned int 	 width;
  unsigned int 	 height;
  unsigned int 	 bytes_per_pixel; /* 2:RGB16, 3:RGB, 4:RGBA */ 
  unsigned char	 pixel_data[2 * 2 * 3 + 1];
} cursor_image = {
  2, 2, 3,
  "\377\000\000\000\377\000\000\000\377\377\377\377",
};
