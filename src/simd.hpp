// 16-byte vectors, where every processor of the kind has them: SSE2 on x86-64 (as GCC
// and Clang announce it) and NEON on little-endian AArch64. HEXROLL_SIMD is 1 there
// and 0 elsewhere or when built with HEXROLL_PORTABLE_ONLY (a test variant), where
// the kernels take their portable paths. The kernels are written once over the few
// operations below, each of which is one or two instructions of either set.
#pragma once

#include <cstdint>

#if defined(HEXROLL_PORTABLE_ONLY)
#elif defined(__SSE2__)
#include <emmintrin.h>
#define HEXROLL_SIMD_SSE2 1
#elif defined(__aarch64__) && defined(__ARM_NEON) && !defined(__ARM_BIG_ENDIAN)
#include <arm_neon.h>
#define HEXROLL_SIMD_NEON 1
#endif

#if defined(HEXROLL_SIMD_SSE2) || defined(HEXROLL_SIMD_NEON)
#define HEXROLL_SIMD 1
#else
#define HEXROLL_SIMD 0
#endif

#if HEXROLL_SIMD
namespace simd {

// The comparisons give a byte of all ones where they hold, zero where not.
#if defined(HEXROLL_SIMD_SSE2)
using Bytes = __m128i;

inline Bytes load(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}
inline Bytes splat(unsigned char byte) {
    return _mm_set1_epi8(static_cast<char>(byte));
}
inline Bytes zero() {
    return _mm_setzero_si128();
}
inline Bytes positions() {  // 0, 1, ..., 15
    return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}
inline Bytes equal(Bytes a, Bytes b) {
    return _mm_cmpeq_epi8(a, b);
}
// Unsigned; a - b saturates to zero just where a <= b. (min(a, b) == a needs `a`
// twice, so a copy of it in the decoder's loop.)
inline Bytes at_most(Bytes a, Bytes b) {
    return _mm_cmpeq_epi8(_mm_subs_epu8(a, b), _mm_setzero_si128());
}
inline Bytes below(Bytes a, Bytes b) {  // for bytes below 0x80
    return _mm_cmplt_epi8(a, b);
}
inline Bytes both(Bytes a, Bytes b) {
    return _mm_and_si128(a, b);
}
inline Bytes either(Bytes a, Bytes b) {
    return _mm_or_si128(a, b);
}
inline Bytes but_not(Bytes a, Bytes b) {  // a and not b
    return _mm_andnot_si128(b, a);
}
inline Bytes plus(Bytes a, Bytes b) {  // wrapping
    return _mm_add_epi8(a, b);
}
inline Bytes minus(Bytes a, Bytes b) {  // wrapping
    return _mm_sub_epi8(a, b);
}
// The top bits of the 16 bytes, byte k at bit k.
inline unsigned mask_bits(Bytes is) {
    return static_cast<unsigned>(_mm_movemask_epi8(is));
}
inline bool any(Bytes is) {
    return _mm_movemask_epi8(is) != 0;
}
// Pairs of hex digits' values (each below 16) as bytes, the first of a pair high:
// the low 8 bytes of the result, the high 8 zero.
inline Bytes join_pairs(Bytes nibbles) {
    const __m128i pairs =
        _mm_or_si128(_mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0xff)), 4), _mm_srli_epi16(nibbles, 8));
    return _mm_packus_epi16(pairs, _mm_setzero_si128());
}
inline void store_low_8(unsigned char* at, Bytes bytes) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), bytes);
}
// A running sum of bytes: add_sum adds the low 8 of `bytes`, whose high 8 are zero
// (as join_pairs leaves them), to `sums`, up to 128 times; total reads it.
inline Bytes add_sum(Bytes sums, Bytes bytes) {
    return _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
}
inline unsigned total(Bytes sums) {  // the sum of the low 8 bytes is in the low 64-bit lane
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums));
}

#else
using Bytes = uint8x16_t;

inline Bytes load(const void* at) {
    return vld1q_u8(static_cast<const std::uint8_t*>(at));
}
inline Bytes splat(unsigned char byte) {
    return vdupq_n_u8(byte);
}
inline Bytes zero() {
    return vdupq_n_u8(0);
}
inline Bytes positions() {
    return Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
}
inline Bytes equal(Bytes a, Bytes b) {
    return vceqq_u8(a, b);
}
inline Bytes at_most(Bytes a, Bytes b) {
    return vcleq_u8(a, b);
}
inline Bytes below(Bytes a, Bytes b) {
    return vcltq_u8(a, b);
}
inline Bytes both(Bytes a, Bytes b) {
    return vandq_u8(a, b);
}
inline Bytes either(Bytes a, Bytes b) {
    return vorrq_u8(a, b);
}
inline Bytes but_not(Bytes a, Bytes b) {
    return vbicq_u8(a, b);
}
inline Bytes plus(Bytes a, Bytes b) {
    return vaddq_u8(a, b);
}
inline Bytes minus(Bytes a, Bytes b) {
    return vsubq_u8(a, b);
}
// NEON has no instruction for it: each half's bytes weighted by their bit, added up.
inline unsigned mask_bits(Bytes is) {
    const Bytes weighted = vandq_u8(is, Bytes{1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128});
    return vaddv_u8(vget_low_u8(weighted)) | static_cast<unsigned>(vaddv_u8(vget_high_u8(weighted))) << 8;
}
inline bool any(Bytes is) {
    return vmaxvq_u8(is) != 0;
}
inline Bytes join_pairs(Bytes nibbles) {  // the first << 4 plus the second, in each lane's low byte
    const uint16x8_t wide = vreinterpretq_u16_u8(nibbles);
    return vcombine_u8(vmovn_u16(vsraq_n_u16(vshlq_n_u16(wide, 4), wide, 8)), vdup_n_u8(0));
}
inline void store_low_8(unsigned char* at, Bytes bytes) {
    vst1_u8(at, vget_low_u8(bytes));
}
inline Bytes add_sum(Bytes sums, Bytes bytes) {  // in 16-bit lanes, each adding two bytes a time
    return vreinterpretq_u8_u16(vpadalq_u8(vreinterpretq_u16_u8(sums), bytes));
}
inline unsigned total(Bytes sums) {
    return vaddlvq_u16(vreinterpretq_u16_u8(sums));
}
#endif

}  // namespace simd
#endif
