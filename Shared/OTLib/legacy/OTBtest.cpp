/*
 * A pass-through effect that keeps only its parameter values and prints them, leaving storage and
 * text formatting to the shared helpers.
 */
#include "OTLib/legacy/OTBtest.h"

#include "OTLib/legacy/OTLegacyFrame.h"

OTBtest::OTBtest(int type, float*, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr) {}

void OTBtest::setParameter(unsigned int index, float value) { otlegacy::storeValue(*this, index, value); }

void OTBtest::getParameterValueString(unsigned int index, float value, char* out)
{
  if (index < numParams) otlegacy::text32(out, "%f", static_cast<double>(value));
}
