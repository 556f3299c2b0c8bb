// The application-wide key pre-processing: keys bound for a windowed control go to it as
// CN_KEYDOWN first.
#pragma once

/// Installs the application-wide key pre-processing (and the key-state tracker). Idempotent;
/// every TWinControl does it when created.
void InstallKeyPreprocessing();
