%LOCALMAXIMASTATS  Mean, count and sum of the thresholded local maxima of a matrix.
%   [m, n, s] = localMaximaStats(A, t) finds the interior elements of the
%   real double matrix A that are at least as large as the threshold t and
%   at least as large as each of their four edge neighbours (above, below,
%   left, right), and returns their mean m, their number n and their sum s.
%   m = localMaximaStats(A, t) and [m, n] = localMaximaStats(A, t) return
%   the first results only.
%
%   Interior means rows 2 to end-1 and columns 2 to end-1: the border rows
%   and columns serve only as neighbours. The comparisons are not strict, so
%   an element equal to a neighbour or to t still counts, and every interior
%   element of a flat region at or above t counts. Diagonal neighbours play
%   no part. A comparison with NaN is false: a NaN is never counted, nor is
%   any element with a NaN among its four edge neighbours, and a NaN
%   threshold gives no maxima at all.
%
%   The maxima are added one at a time in row order: along row 2 from left
%   to right, then along row 3, and so on. Rounding makes s depend on that
%   order. The mean is s / n when s > 0 and 0 otherwise (also when s is
%   negative, zero or NaN).
%
%   Input:
%     A  real, full double matrix, M x N (2-D), fewer than 2^31 elements.
%        A matrix with fewer than 3 rows or columns has no interior: m, n
%        and s are then 0. A is not changed.
%     t  real, full double array with at least one element; t(1) is the
%        threshold, used as it is. Further elements are ignored.
%   Output:
%     m  1 x 1 double, the mean.
%     n  1 x 1 double, the number of local maxima (a whole number).
%     s  1 x 1 double, their sum.
%
%   Errors (identifier: cause):
%     localMaximaStats:tooManyOutputs   more than three results asked for
%     localMaximaStats:tooManyInputs    more than two arguments
%     localMaximaStats:notEnoughInputs  called with fewer than two arguments
%     localMaximaStats:notRealDouble    A or t is not a real, full double
%                                       array (single, integer, logical, char,
%                                       cell, struct, complex or sparse)
%     localMaximaStats:emptyArgument    t is empty
%     localMaximaStats:notMatrix        A has more than two dimensions
%     localMaximaStats:tooLarge         A has 2^31 or more elements
%
%   Example:
%     A = peaks(49);                          % a smooth picture: three peaks
%     [m, n, s] = localMaximaStats(A, 1)      % n = 3 maxima >= 1, m = s / n
%     m = localMaximaStats(A, 10)             % 0: none reaches 10
%
%   See also max, nnz, pyramidReduce.

%!test
%! ## The maxima are added in row order: 1e16 + 1 - 1e16 + 1 gives 1.
%! A = -1e17 * ones (5);
%! A(2, 2) = 1e16;  A(2, 4) = 1;  A(4, 2) = -1e16;  A(4, 4) = 1;
%! [m, n, s] = localMaximaStats (A, -2e16);
%! assert ([m, n, s], [0.25, 4, 1]);
%!test
%! ## Comparisons are not strict: a flat interior counts whole.
%! [m, n, s] = localMaximaStats (ones (4), 1);
%! assert ([m, n, s], [1, 4, 4]);
%! ## The mean is 0 unless the sum is positive.
%! [m, n, s] = localMaximaStats (-ones (3), -5);
%! assert ([m, n, s], [0, 1, -1]);
%!test
%! ## No interior, a threshold above every element, a NaN threshold: no maxima.
%! [m, n, s] = localMaximaStats (ones (2, 10), 0);
%! assert ([m, n, s], [0, 0, 0]);
%! assert (localMaximaStats (ones (4), 2), 0);
%! [m, n] = localMaximaStats (ones (4), NaN);
%! assert ([m, n], [0, 0]);
%!error id=localMaximaStats:notEnoughInputs localMaximaStats (ones (3))
%!error id=localMaximaStats:notRealDouble localMaximaStats (int8 (ones (3)), 0)
%!error id=localMaximaStats:emptyArgument localMaximaStats (ones (3), [])
%!error id=localMaximaStats:notMatrix localMaximaStats (ones (3, 3, 2), 0)
%!error id=localMaximaStats:tooManyInputs localMaximaStats (ones (3), 0, 1)
%!error id=localMaximaStats:tooManyOutputs [m, n, s, x] = localMaximaStats (ones (3), 0)
%!demo
%! % Five bright blobs on a smooth background: the maxima at three thresholds.
%! [x, y] = meshgrid(1:160, 1:120);
%! A = 0.3 + 0.1 * sin(x / 9) .* cos(y / 7);
%! centres = [30 40; 90 50; 60 110; 20 140; 100 130];
%! for b = 1:size(centres, 1)
%!   A = A + 0.6 * exp(-((y - centres(b, 1)) .^ 2 + (x - centres(b, 2)) .^ 2) / 80);
%! end
%! for t = [0 0.5 0.9]
%!   [m, n, s] = localMaximaStats(A, t);
%!   fprintf('threshold %.1f: %3d maxima, mean %.4f, sum %.4f\n', t, n, m, s);
%! end
%! % The same maxima, found by comparing each interior element with its
%! % four neighbours, ringed on the picture.
%! t = 0.5;
%! x0 = A(2:end - 1, 2:end - 1);
%! isMax = x0 >= t & x0 >= A(1:end - 2, 2:end - 1) & x0 >= A(3:end, 2:end - 1) & ...
%!         x0 >= A(2:end - 1, 1:end - 2) & x0 >= A(2:end - 1, 3:end);
%! [r, c] = find(isMax);
%! [m, n] = localMaximaStats(A, t);
%! % The figure, where Octave has a graphics toolkit to draw it with.
%! if ~isempty(available_graphics_toolkits())
%!   figure;
%!   imagesc(A);
%!   colormap(gray(256));
%!   axis image;
%!   hold on;
%!   h = plot(c + 1, r + 1, 'o', 'Color', [0.95 0.15 0.1], 'MarkerSize', 14, 'LineWidth', 1.5);
%!   hold off;
%!   title(sprintf('localMaximaStats(A, %.1f): n = %d, mean %.4f', t, n, m));
%!   legend(h, sprintf('local maximum >= %.1f', t), 'Location', 'southoutside');
%!   colorbar;
%! end
