function in = mexkitExampleInputs()
%MEXKITEXAMPLEINPUTS  The picture and weights of the worked example, exact on every host.
%   IN = MEXKITEXAMPLEINPUTS() returns the struct IN with the fields
%     picture    240 x 320: a smooth wave, six bright blobs and fine grain
%     weights    300 x 300 spatial weights between the pixels of the
%                15 x 20 coarse level (the picture reduced four times)
%     threshold  0.6, the level of the bright local maxima
%   that mexkitExample runs the chain on.
%
%   Both are defined to the last bit. Every picture value is N / 2^32 with
%   N a whole number below 2^33 made with integer arithmetic alone (sums,
%   products and mod of whole numbers, all below 2^53, so exact in double);
%   the division by a power of two is exact too. Each weight is one
%   correctly rounded division of whole numbers. No sin, exp or other
%   function whose last bits depend on the C library is used, so MATLAB,
%   Octave 6.2 to 9.4 and the stand-in host's example (example/
%   worked_example.cpp, which makes the same numbers) give the same bits.
%
%   The picture at row r, column c (both from 0) is (B + wave + blobs +
%   grain) / 2^32, where
%     B      1503238554 (0.35 * 2^32, rounded down)
%     wave   1243 * S(c, 90, 0) * S(r, 128, 32), S(x, P, h) the signed
%            parabola of period P: u = mod(x + h, P), v = mod(u, P/2),
%            +v*(P/2 - v) for u < P/2, else -v*(P/2 - v)
%     blobs  the sum over the six blobs (r0, c0, s) of
%            floor(1932735283 / K^2) * max(0, K - d2)^2, K = 6*s^2 and d2 the
%            squared distance from (r0, c0): a bump of height 0.45
%     grain  2622 * (x - 32760), x a hash of the position in 0 .. 65520:
%            x = mod(173*r + 9973*c + 12345, P), then x = mod(x*x + r, P),
%            x = mod(x*x + c, P), x = mod(x*x + 4099, P), P = 65521
%   and the weight between coarse pixels i and j, at squared distance d2,
%   is 4096 / (8 + d2)^4, zero on the diagonal.
%
%   Example:
%     in = mexkitExampleInputs();
%     r = mexkitExamplePipeline(in.picture, in.weights, in.threshold);
%
%   See also mexkitExample, mexkitExamplePipeline.
  R = 240;
  C = 320;
  [cc, rr] = meshgrid(0:C - 1, 0:R - 1);

  n = 1503238554 + 1243 * signedParabola(cc, 90, 0) .* signedParabola(rr, 128, 32);
  blobs = [60 80 18; 170 60 25; 120 170 14; 40 260 20; 200 250 30; 110 300 10];
  for b = 1:size(blobs, 1)
    K = 6 * blobs(b, 3) * blobs(b, 3);
    dr = rr - blobs(b, 1);
    dc = cc - blobs(b, 2);
    bump = max(0, K - (dr .* dr + dc .* dc));
    n = n + floor(1932735283 / (K * K)) * (bump .* bump);
  end
  P = 65521;
  x = mod(173 * rr + 9973 * cc + 12345, P);
  x = mod(x .* x + rr, P);
  x = mod(x .* x + cc, P);
  x = mod(x .* x + 4099, P);
  n = n + 2622 * (x - 32760);
  picture = n / 4294967296;

  h = 15;
  w = 20;
  pixel = (0:h * w - 1)';
  rows = mod(pixel, h);
  cols = (pixel - rows) / h;
  dr = repmat(rows, 1, h * w) - repmat(rows', h * w, 1);
  dc = repmat(cols, 1, h * w) - repmat(cols', h * w, 1);
  q = (8 + dr .* dr + dc .* dc) .* (8 + dr .* dr + dc .* dc);
  weights = 4096 ./ (q .* q);
  weights(1:h * w + 1:end) = 0;
  in = struct('picture', picture, 'weights', weights, 'threshold', 0.6);
end

function s = signedParabola(x, P, h)
  % +v*(P/2 - v) on the first half of each period, -v*(P/2 - v) on the
  % second: a wave of period P made of parabolas, whole numbers only.
  u = mod(x + h, P);
  v = mod(u, P / 2);
  s = v .* (P / 2 - v) .* (1 - 2 * (u >= P / 2));
end

%!test
%! in = mexkitExampleInputs ();
%! assert (size (in.picture), [240 320]);
%! assert (size (in.weights), [300 300]);
%! assert (in.threshold, 0.6);
%! % Every value a whole number of 2^-32 below 2; none of them negative.
%! n = in.picture * 4294967296;
%! assert (all (n(:) == fix (n(:)) & n(:) >= 0 & n(:) < 2 ^ 33));
%!test
%! % Worked by hand: at (0, 0) only the base and the grain count, the hash
%! % giving 12345 -> 62700 -> 30000 -> 7643.
%! in = mexkitExampleInputs ();
%! assert (in.picture(1, 1) == (1503238554 + 2622 * (7643 - 32760)) / 4294967296);
%!test
%! % The weights: symmetric, zero on the diagonal, 4096 / 9^4 between
%! % neighbours, 4096 / (8 + 14^2 + 19^2)^4 between opposite corners.
%! W = mexkitExampleInputs ().weights;
%! assert (isequal (W, W'));
%! assert (all (diag (W) == 0));
%! assert (W(1, 2) == 4096 / 6561 && W(1, 16) == 4096 / 6561);
%! assert (W(1, 300) == 4096 / ((565 * 565) * (565 * 565)));
