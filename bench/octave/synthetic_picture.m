function A = synthetic_picture(M, N)
%SYNTHETIC_PICTURE  Smooth, band-limited M x N test picture, deterministic.
%   128 plus 24 plane waves with wavelengths of 22.5 to 180 pixels and
%   amplitudes falling as 1/frequency, rounded to single precision like a
%   pyramid level; about one pixel in 2200 is a local maximum at or above
%   128. The C++ benchmark (bench/synthetic_picture.cpp) draws the same wave
%   parameters from the same generator; the sums are formed in another
%   order, so a few values may differ in their last bit.
  waves = 24;
  state = 20261218;
  i = (0:M-1)';
  j = (0:N-1)';
  RC = zeros(M, waves); RS = zeros(M, waves);
  CC = zeros(N, waves); CS = zeros(N, waves);
  amp = zeros(1, waves);
  for k = 1:waves
    [state, r1] = minstd(state);
    [state, r2] = minstd(state);
    [state, r3] = minstd(state);
    f = (1 / 180) * 8 ^ r1;
    angle = 2 * pi * r2;
    phase = 2 * pi * r3;
    amp(k) = 1 / f;
    u = f * cos(angle);
    v = f * sin(angle);
    RC(:, k) = cos(2 * pi * u * i + phase);
    RS(:, k) = sin(2 * pi * u * i + phase);
    CC(:, k) = cos(2 * pi * v * j);
    CS(:, k) = sin(2 * pi * v * j);
  end
  w = (98 / sum(amp)) * amp;
  A = double(single(128 + ((RC .* w) * CC' - (RS .* w) * CS')));
end

function [state, r] = minstd(state)
  % Park-Miller minimal standard generator; exact in double arithmetic.
  state = mod(state * 48271, 2147483647);
  r = state / 2147483647;
end
