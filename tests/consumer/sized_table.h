// Values that the build decides with DEFINE and UNDEFINE.
const unsigned char sized[] = {
#ifdef WIDE
  WIDE, WIDE,
#endif
#ifdef NARROW
  9,
#endif
  7};
