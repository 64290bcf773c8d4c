// What the processor offers beyond the instructions the programs are built
// for, as far as the system lets a program use it.
#ifndef TARVO_PLATFORM_CPU_H_
#define TARVO_PLATFORM_CPU_H_

namespace platform {

// Whether AVX2 instructions run here (the processor has them and the
// system keeps their registers).
bool HasAvx2();
// Whether the carry-less multiplication (PCLMULQDQ) and SSSE3's byte
// shuffle run here.
bool HasCarrylessMultiply();

}  // namespace platform

#endif  // TARVO_PLATFORM_CPU_H_
