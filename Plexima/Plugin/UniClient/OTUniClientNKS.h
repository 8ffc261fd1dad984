#pragma once
// Small NKS helpers beside the plug-in object: a value scaled to n steps and a thread entry
// that runs one NKS page tick on a plug-in object.

// min(v * n, n - 1) truncated to int (a v that is not a number gives n - 1; 0 when n is none).
int ot_nks_upscale(float v, float n);
// Runs OTUniClient::onNKSTimer on the plug-in object p (nothing for null).
void* OT_NKS_Thread(void* p);
