"""Checks that a recording holds a note: the pitch of its loudest second is within a quarter tone
of the expected frequency, and the note stands well above the noise floor.

    pitch.py FILE.wav EXPECTED_HZ
"""
import sys
import wave

import numpy as np

QUARTER_TONE = 2 ** (1 / 24)
MIN_PEAK = 1e-3  # -60 dBFS


def read(path):
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        width, channels, rate = w.getsampwidth(), w.getnchannels(), w.getframerate()
    dtype = {2: np.int16, 4: np.int32}[width]
    data = np.frombuffer(frames, dtype=dtype).astype(np.float64) / float(np.iinfo(dtype).max)
    return data.reshape(-1, channels).mean(axis=1), rate


def fundamental(segment, rate):
    # Autocorrelation finds the period even when an overtone is the loudest partial.
    segment = segment - segment.mean()
    spectrum = np.fft.rfft(segment * np.hanning(len(segment)), n=2 * len(segment))
    correlation = np.fft.irfft(np.abs(spectrum) ** 2)[: len(segment)]
    low, high = int(rate / 2000), int(rate / 40)
    lag = low + int(np.argmax(correlation[low:high]))
    # Parabolic interpolation around the peak for a fraction of a sample.
    a, b, c = correlation[lag - 1], correlation[lag], correlation[lag + 1]
    shift = 0.5 * (a - c) / (a - 2 * b + c) if (a - 2 * b + c) != 0 else 0.0
    return rate / (lag + shift)


def main():
    path, expected = sys.argv[1], float(sys.argv[2])
    signal, rate = read(path)
    if len(signal) < rate:
        print(f"pitch: {path} holds only {len(signal)} samples")
        return 1

    # The loudest second of the recording.
    window = rate
    energy = np.convolve(signal ** 2, np.ones(rate // 10), mode="valid")
    start = int(np.clip(np.argmax(energy) - window // 2, 0, len(signal) - window))
    segment = signal[start:start + window]
    peak = float(np.max(np.abs(segment)))
    if peak < MIN_PEAK:
        print(f"pitch: {path} is silent (peak {peak:.2e})")
        return 1

    found = fundamental(segment, rate)
    ratio = found / expected
    ok = 1 / QUARTER_TONE < ratio < QUARTER_TONE
    print(f"pitch: {path}: {found:.1f} Hz against {expected:.1f} Hz expected, peak {20 * np.log10(peak):.1f} dBFS: "
          + ("ok" if ok else "WRONG"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
