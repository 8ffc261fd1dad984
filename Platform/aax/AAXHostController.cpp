/*
 * Answers queries from values fixed at construction and hands packets to a queue.
 */
#include "aax/AAXHostController.h"

AAX_Result AAXHostController::GetSampleRate(AAX_CSampleRate* rate) const
{
    // A simulated failure gives the same code as a null pointer and leaves the caller's variable
    // untouched.
    if (!rate || sampleRateFails.load())
        return AAX_ERROR_NULL_OBJECT;
    *rate = sampleRate;
    return AAX_SUCCESS;
}

AAX_Result AAXHostController::GetMaxBufferSize(int32_t* samples) const
{
    if (!samples || maxBufferFails.load())
        return AAX_ERROR_NULL_OBJECT;
    *samples = maxBuffer;
    return AAX_SUCCESS;
}

AAX_Result AAXHostController::PostPacket(AAX_CFieldIndex field, const void* payload, uint32_t size)
{
    return queue.push(field, payload, size) ? AAX_SUCCESS : AAX_ERROR_FULL;
}
