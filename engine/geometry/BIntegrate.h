// The fourth-order Runge-Kutta step of the simulation code, and the VERTEX array blends it uses.
#pragma once

#include <cstdint>

#include "engine/geometry/BVector.h"

// Fills first and second derivatives for a state.
using BDerivativeFunc = void (*)(const VERTEX* state, VERTEX* first, VERTEX* second, int32_t count,
                                 void* user);
// May correct a trial state and the derivatives it is given; step is the step used.
using BConstraintFunc = void (*)(const VERTEX* start, VERTEX* trial, VERTEX* first, VERTEX* second,
                                 int32_t count, void* user, float step, int32_t final);

// One step of h: newState = state + h x the weighted mean of four first derivatives, which (with
// the mean of the second outputs) replaces first and second. constraint (optional) corrects the
// three trial states and, with final, the new state. False when the scratch cannot be allocated.
bool BIntegrateRK4(const VERTEX* state, VERTEX* newState, VERTEX* first, VERTEX* second,
                   int32_t count, float h, BDerivativeFunc derivative, BConstraintFunc constraint,
                   void* user, int32_t final);

void BVertexArrayZero(VERTEX* a, int32_t count);
void BVertexArrayCopy(const VERTEX* source, VERTEX* destination, int32_t count);
// out = a + s b
void BVertexArrayMultiplyAdd(VERTEX* out, const VERTEX* a, const VERTEX* b, int32_t count, float s);
// a = a + s b
void BVertexArrayAccumulate(VERTEX* a, const VERTEX* b, int32_t count, float s);
