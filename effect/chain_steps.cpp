#include "chain_steps.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QEB_NOISE_AVX2 1
#endif

namespace {

using Fill = void (*)(double*, int, std::uint32_t&, std::uint32_t&, std::uint32_t&);

void fillScalar(double* noise, int count, std::uint32_t& s1, std::uint32_t& s2, std::uint32_t& s3)
{
    for (int i = 0; i < count; ++i)
        noise[i] = nextNoise(s1, s2, s3);
}

#if QEB_NOISE_AVX2
// The three generators as three lanes, each shifted by its own amounts; the
// combined word lands in the low lane.
struct NoiseLanes {
    __m128i s, first, second, down, last;
};

__attribute__((target("avx2"), always_inline)) inline __m128i nextWord(NoiseLanes& n)
{
    const __m128i t = _mm_srlv_epi32(_mm_sllv_epi32(_mm_xor_si128(_mm_sllv_epi32(n.s, n.first), n.s), n.second), n.down);
    n.s = _mm_xor_si128(t, _mm_sllv_epi32(n.s, n.last));
    return _mm_xor_si128(_mm_xor_si128(n.s, _mm_shuffle_epi32(n.s, _MM_SHUFFLE(3, 0, 2, 1))),
                         _mm_shuffle_epi32(n.s, _MM_SHUFFLE(3, 1, 0, 2)));
}

// The values two at a time, each lane the scalar value's operations.
__attribute__((target("avx2"))) void fillAvx2(double* noise, int count, std::uint32_t& s1, std::uint32_t& s2,
                                               std::uint32_t& s3)
{
    NoiseLanes n{_mm_setr_epi32(static_cast<int>(s1), static_cast<int>(s2), static_cast<int>(s3), 0),
                 _mm_setr_epi32(9, 2, 6, 0), _mm_setr_epi32(4, 3, 1, 0), _mm_setr_epi32(19, 12, 15, 0),
                 _mm_setr_epi32(13, 20, 17, 0)};
    // A word read as a signed number is off by 2^31, which the sum puts back exactly.
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128d offset = _mm_set1_pd(2147483648.0);
    const __m128d scale = _mm_set1_pd(kNoiseWordScale);
    const __m128d two = _mm_set1_pd(2.0), one = _mm_set1_pd(1.0), level = _mm_set1_pd(kNoiseLevel);
    int i = 0;
    for (; i + 1 < count; i += 2) {
        const __m128i a = nextWord(n);
        const __m128i b = nextWord(n);
        const __m128i words = _mm_xor_si128(_mm_unpacklo_epi32(a, b), flip);
        const __m128d u = _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(words), offset), scale);
        _mm_storeu_pd(noise + i, _mm_mul_pd(level, _mm_sub_pd(_mm_mul_pd(two, u), one)));
    }
    s1 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(n.s));
    s2 = static_cast<std::uint32_t>(_mm_extract_epi32(n.s, 1));
    s3 = static_cast<std::uint32_t>(_mm_extract_epi32(n.s, 2));
    if (i < count)
        noise[i] = nextNoise(s1, s2, s3);
}

#endif

Fill kernel(NoiseKernel k)
{
#if QEB_NOISE_AVX2
    if (k == NoiseKernel::kAvx2)
        return fillAvx2;
#endif
    (void)k;
    return fillScalar;
}

// Chosen while the module loads, so that no audio thread ever waits on it.
const Fill fastest = kernel(processorHasAvx2() ? NoiseKernel::kAvx2 : NoiseKernel::kScalar);

}  // namespace

bool processorHasAvx2()
{
#if QEB_NOISE_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void fillNoise(double* noise, int count, std::uint32_t& s1, std::uint32_t& s2, std::uint32_t& s3)
{
    fastest(noise, count, s1, s2, s3);
}

bool noiseKernelAvailable(NoiseKernel k)
{
    return k == NoiseKernel::kScalar || processorHasAvx2();
}

void fillNoiseWith(NoiseKernel k, double* noise, int count, std::uint32_t& s1, std::uint32_t& s2, std::uint32_t& s3)
{
    kernel(k)(noise, count, s1, s2, s3);
}
