#pragma once
// Small NKS helpers beside the plug-in object: a value scaled to n steps and a thread entry
// that runs one NKS page tick on a plug-in object.

// min(v * n, n - 1) truncated to int; 0 for a value that is not a number.
int ot_nks_upscale(float v, float n);
// Runs OTUniClient::onNKSTimer on the plug-in object p (nothing for null).
void* OT_NKS_Thread(void* p);
