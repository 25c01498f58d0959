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
%     A = -1e17 * ones(5);
%     A(2, 2) = 1e16;  A(2, 4) = 1;  A(4, 2) = -1e16;  A(4, 4) = 1;
%     [m, n, s] = localMaximaStats(A, -2e16)   % m = 0.25, n = 4, s = 1
%     % Added down the columns instead, the same four values would give 2.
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
