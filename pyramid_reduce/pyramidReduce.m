%PYRAMIDREDUCE  Halve a 2-D array with a six-tap binomial low-pass filter.
%   B = pyramidReduce(A) filters the real double matrix A with the binomial
%   kernel [1 5 10 10 5 1]/32 along each row, keeps every second column,
%   then does the same along each column and keeps every second row. B is
%   floor(M/2) x floor(N/2) for an M x N input A, and every element of B is
%   a single-precision value stored as double.
%
%   The work is done in single precision: A is rounded to single first
%   (values beyond its range become +-Inf), the two taps that share a weight
%   are added in single precision, and the weighted sums are formed in double
%   and rounded to single. Near the edges the taps that fall outside the
%   array are dropped and the remaining weights renormalised (10 10 5 1 / 26
%   at the start, 1 5 10 10 / 26 or 1 5 10 10 5 / 31 at the end).
%   With u1 .. u6 the taps of an output along a row or column, its sum is
%   (u1 + u6) + (10 (u3 + u4) + 5 (u2 + u5)) inside, (10 (u1 + u2) + 5 u3)
%   + u4 at the start, and u1 + (10 (u3 + u4) + 5 (u2 + u5)) or
%   10 (u3 + u4) + (5 u2 + u1) at the end. Where two NaNs meet in it, the
%   left term's NaN is kept, with its sign, on every platform; a NaN rounded
%   to single keeps its sign and the top 22 bits of its payload.
%
%   If A has fewer than 11 rows or fewer than 11 columns, B is an exact copy
%   of A (same size, same bits, no rounding).
%
%   Input:
%     A  real, full double matrix, M x N (2-D), fewer than 2^31 elements.
%   Output:
%     B  double matrix, floor(M/2) x floor(N/2), or A itself when M < 11 or
%        N < 11.
%
%   Errors (identifier: cause):
%     pyramidReduce:tooManyOutputs   more than one result asked for
%     pyramidReduce:tooManyInputs    more than one argument
%     pyramidReduce:notEnoughInputs  called without an argument
%     pyramidReduce:notRealDouble    A is not a real, full double array
%                                    (single, integer, logical, char, cell,
%                                    struct, complex or sparse); for an
%                                    image, use double(A) and one channel,
%                                    A(:, :, 1), or a grey image
%     pyramidReduce:notMatrix        A has more than two dimensions
%     pyramidReduce:tooLarge         A has 2^31 or more elements
%
%   Example:
%     [x, y] = meshgrid(0:63, 0:47);
%     A = 0.5 + 0.5 * sin(x / 6) .* cos(y / 5);   % a smooth 48 x 64 picture
%     B = pyramidReduce(A);                       % the next level: 24 x 32
%     C = pyramidReduce(B);                       % and the next: 12 x 16
%     size(C)                                     % [12 16]
%     isequal(B, double(single(B)))               % true: single values
%
%   See also packMapStack, localMaximaStats, conv2.

%!assert (pyramidReduce (repmat (0:11, 11, 1)),
%!        repmat (double (single ([23/26 2.5 4.5 6.5 8.5 263/26])), 5, 1))
%!assert (pyramidReduce (repmat ((0:10)', 1, 12)),
%!        repmat (double (single ([23/26; 2.5; 4.5; 6.5; 261/31])), 1, 6))
%!assert (pyramidReduce (0.1 * ones (11)), double (single (0.1)) * ones (5))
%!test
%! ## Fewer than 11 rows or columns: an exact copy, not rounded to single.
%! A = 0.1 * ones (10, 100);
%! assert (pyramidReduce (A), A);
%! assert (pyramidReduce (A'), A');
%! assert (size (pyramidReduce (zeros (0, 15))), [0 15]);
%!assert (size (pyramidReduce (zeros (12, 13))), [6 6])
%!assert (pyramidReduce ([1e40, zeros(1, 11); zeros(10, 12)])(1), Inf)
%!error id=pyramidReduce:notEnoughInputs pyramidReduce ()
%!error id=pyramidReduce:notRealDouble pyramidReduce (single (ones (12)))
%!error id=pyramidReduce:notRealDouble pyramidReduce (complex (ones (12)))
%!error id=pyramidReduce:notMatrix pyramidReduce (ones (12, 12, 2))
%!error id=pyramidReduce:tooManyInputs pyramidReduce (ones (12), 3)
%!error id=pyramidReduce:tooManyOutputs [B, C] = pyramidReduce (ones (12))
%!demo
%! % A smooth 240 x 320 picture and its four reductions, each half the size.
%! [x, y] = meshgrid(0:319, 0:239);
%! A = 0.5 + 0.3 * sin(x / 23) .* cos(y / 17) + 0.2 * cos((x + 2 * y) / 6);
%! levels = {A};
%! for k = 2:5
%!   levels{k} = pyramidReduce(levels{k - 1});
%! end
%! figure('Position', [100 100 1000 560]);
%! colormap(gray(256));
%! for k = 1:5
%!   subplot(2, 3, k);
%!   imagesc(levels{k}, [0 1]);
%!   axis image;
%!   colorbar;
%!   title(sprintf('level %d: %d x %d', k - 1, size(levels{k}, 1), size(levels{k}, 2)));
%! end
%! % The fine stripes (period about 13 pixels) fade level by level; the
%! % broad wave stays.
