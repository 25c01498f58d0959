%PAIRWISEWEIGHTS  Combine base weights with every pair of values.
%   R = pairwiseWeights(v, W, R0, mode) takes N = size(v, 1) values v and an
%   N x N array of base weights W, combines every W(r, c) with the pair
%   v(r), v(c) by the chosen mode and returns the N x N result in R, a new
%   array of the size of R0: a copy of R0 whose first N*N elements are the
%   result. R0 is not changed.
%
%   pairwiseWeights(v, W, R, mode), with no result asked for, writes the
%   result into the storage of the array R that the caller passes instead:
%   faster and without a second array, but every variable that shares R's
%   storage sees it too (see "Shared storage" below, and the section
%   "Writing in place" of the README). Both forms give the same bits.
%
%   Modes (the mode value is truncated toward zero, so 4.9 acts as 4):
%     1  R(r, c) = W(r, c) * v(r)                      (rows of W scaled)
%     2  R(r, c) = W(r, c) * myabs(v(r) - v(c))
%     3  R(r, c) = W(r, c) * myabs(log(v(r) / v(c)))
%     4  R(r, c) = W(r, c) / (myabs(v(r) - v(c)) + 1e-12)
%   where myabs(x) is x when 0 <= x and -x otherwise, so myabs(-0) is -0.
%   Every operation is rounded in double precision in the order shown, the
%   division in mode 4 is a true division, and nothing is guarded: zeros,
%   negative values and non-finite values give the IEEE results (in mode 3
%   a zero quotient gives Inf, a negative one NaN, 0/0 NaN). Any other mode
%   value (0, 5, -1, 0.5, NaN, Inf, ...) writes nothing and is no error.
%   Where two NaNs meet, the left operand's NaN is kept, sign and payload, on
%   every platform: v(r) - v(c) and v(r) / v(c) keep v(r)'s NaN (which myabs
%   then negates), and the product or quotient of W(r, c) keeps W(r, c)'s
%   NaN when W(r, c) is one. Octave's own scalar a * b keeps b's NaN, so a
%   loop written in Octave can differ in a NaN's sign or payload there.
%   Mode 3 takes log from the platform's C library, so its last bit can
%   differ between platforms: glibc's log gives the same bits on Linux arm64
%   as on x86-64 processors with FMA, but another variant, on x86-64
%   processors without FMA, differed for 114 of 8388608 arguments; the
%   MinGW-w64 build's log differed for a few thousand. Modes 1, 2 and 4 give the same
%   bits everywhere. The log of a negative quotient is the processor's
%   default NaN on every platform (sign bit set on x86-64, clear on arm64;
%   the Windows plug-ins bind log so, where MinGW-w64's own log returns a
%   NaN with the sign bit clear), and myabs then flips its sign.
%
%   Inputs:
%     v     real, full double array; its number of rows is N and its first
%           N elements are the values (a column vector of N values; a row
%           vector gives N = 1).
%     W     real, full double array of at least N*N elements, read as N x N
%           in column order whatever its shape.
%     R0    real, full double array of at least N*N elements (any number
%           when N is 0), fewer than 2^31 in all. Only read; v and W are
%           read as passed even when one of them is the same variable as R0.
%     mode  real double; element 1 selects the mode. May be empty when N is
%           0, in which case nothing is read or written.
%   Output:
%     R     double array of the size of R0 (N-D included): its first N*N
%           elements are the N x N result in column order, the elements
%           after them are those of R0. For N = 0 or a mode value that
%           selects no mode, R is a copy of R0.
%
%   In place: pairwiseWeights(v, W, R, mode) overwrites the first N*N
%   elements of R, which must have at least N*N elements, and leaves the
%   elements after them as they are. R may be the same variable as W: W is
%   then replaced by the result. R should not be the variable passed as v:
%   the first column of the result then replaces the values while later
%   columns still read them.
%
%   Shared storage: the in-place result is written into the storage of R
%   itself. Every variable that shares that storage sees the new values too:
%   after B = A (or X(:) = A, or X(1:end) = A(1:end)), pairwiseWeights(v, W,
%   A, m) changes B as well, and a literal assigned to R in a script or a
%   function is rewritten for the next run. In Octave a range, a diagonal
%   or a permutation matrix passed as R receives nothing. To keep a copy,
%   make it private first: B = A; B(1) = B(1); copies the bits exactly
%   (A + 0 also copies, but turns -0 into +0). The value form has none of
%   these effects. The first in-place call of a session raises the warning
%   pairwiseWeights:inPlace, which says so; the value form never does.
%   warning('off', 'pairwiseWeights:inPlace') turns it off. It comes again
%   after clear pairwiseWeights (or clear all), which reloads the function.
%
%   Errors (identifier: cause), raised before anything is written:
%     pairwiseWeights:tooManyOutputs   more than one result asked for
%     pairwiseWeights:tooManyInputs    more than four arguments
%     pairwiseWeights:notEnoughInputs  fewer than four arguments
%     pairwiseWeights:notRealDouble    an argument that is not a real, full
%                                      double array (single, integer,
%                                      logical, char, cell, struct, function
%                                      handle, complex or sparse)
%     pairwiseWeights:tooLarge         N*N of 2^31 or more (N > 46340), or,
%                                      for R = ..., an R0 of 2^31 or more
%                                      elements
%     pairwiseWeights:tooShort         v with fewer than N elements (N rows
%                                      but no columns), or W or R with fewer
%                                      than N*N elements
%     pairwiseWeights:emptyArgument    an empty mode when N > 0
%
%   Example:
%     P = pyramidReduce(peaks(24));    % a 12 x 12 pyramid level
%     v = P(:);                        % its 144 pixels
%     n = numel(v);
%     R = pairwiseWeights(v, ones(n), zeros(n), 2);   % R(r, c) = |v(r) - v(c)|
%     isequal(R, abs(v - v'))          % true
%
%   See also abs, log, normalizeColumns.

%!test
%! v = [2; 3];
%! R = zeros (2);
%! pairwiseWeights (v, ones (2), R, 1);
%! assert (R, [2 2; 3 3]);
%! pairwiseWeights (v, ones (2), R, 2);
%! assert (R, [0 1; 1 0]);
%! pairwiseWeights (v, ones (2), R, 3);
%! assert (R, [0, -log(2/3); log(3/2), 0]);
%! pairwiseWeights (v, 2 * ones (2), R, 4);
%! assert (R, [2/1e-12, 2/(1 + 1e-12); 2/(1 + 1e-12), 2/1e-12]);
%!test
%! ## The mode is truncated; a value that selects no mode leaves R unchanged.
%! R = 7 * ones (2);
%! for mode = [0, 5, -1, NaN, Inf]
%!   pairwiseWeights ([2; 3], ones (2), R, mode);
%!   assert (R, 7 * ones (2));
%! endfor
%! pairwiseWeights ([2; 3], ones (2), R, 1.9);
%! assert (R, [2 2; 3 3]);
%!test
%! ## A rejected call writes nothing.
%! R = 7 * ones (2);
%! try
%!   pairwiseWeights ([2; 3], ones (1, 3), R, 1);
%! end_try_catch
%! assert (R, 7 * ones (2));
%!test
%! ## The value form leaves R0 as it was: the tail past N*N is copied, and a
%! ## mode that writes nothing gives a copy of R0.
%! R0 = -ones (1, 6);
%! R = pairwiseWeights ([2; 3], [1 5; 7 11], R0, 1);
%! assert (R, [2 21 10 33 -1 -1]);
%! assert (R0, -ones (1, 6));
%! assert (pairwiseWeights ([2; 3], ones (2), R0, 0), R0);
%!test
%! ## A large value form (from 32768 elements, which Octave before 11 makes
%! ## with its own zeros) gives the in-place bits, tail of R0 included.
%! v = 0.5 + rand (190, 1);
%! W = randn (190);
%! R0 = randn (190 * 190 + 5, 1);
%! kept = R0;  kept(1) = kept(1);
%! X = R0;  X(1) = X(1);
%! warning ("off", "pairwiseWeights:inPlace", "local");
%! pairwiseWeights (v, W, X, 3);
%! R = pairwiseWeights (v, W, R0, 3);
%! assert (isequal (typecast (R, "uint64"), typecast (X, "uint64")));
%! assert (isequal (typecast (R0, "uint64"), typecast (kept, "uint64")));
%!test
%! ## The first in-place call after the function is loaded warns, once; the
%! ## value form does not.
%! id = "pairwiseWeights:inPlace";
%! state = warning ("query", id);
%! warning ("on", id);
%! clear pairwiseWeights
%! lastwarn ("");
%! R = pairwiseWeights ([2; 3], ones (2), zeros (2), 2);
%! assert (lastwarn (), "");
%! R = zeros (2);
%! pairwiseWeights ([2; 3], ones (2), R, 2);
%! [~, got] = lastwarn ();
%! lastwarn ("");
%! pairwiseWeights ([2; 3], ones (2), R, 2);
%! again = lastwarn ();
%! warning (state.state, id);
%! assert (got, id);
%! assert (again, "");
%!error id=pairwiseWeights:tooManyOutputs [R, X] = pairwiseWeights ([2; 3], ones (2), zeros (2), 1)
%!error id=pairwiseWeights:tooManyInputs pairwiseWeights ([2; 3], ones (2), zeros (2), 1, 1)
%!error id=pairwiseWeights:notEnoughInputs pairwiseWeights ([2; 3], ones (2), zeros (2))
%!error id=pairwiseWeights:notRealDouble pairwiseWeights ([2; 3], ones (2), single (zeros (2)), 1)
%!error id=pairwiseWeights:tooShort pairwiseWeights ([2; 3], ones (2), zeros (1, 3), 1)
%!error id=pairwiseWeights:emptyArgument pairwiseWeights ([2; 3], ones (2), zeros (2), [])
%!error id=pairwiseWeights:tooLarge pairwiseWeights (zeros (46341, 1), 1, 1, 1)
%!demo
%! % The four modes on the pixels of a 12 x 12 pyramid level, with spatial
%! % weights that fall with the distance between two pixels.
%! P = pyramidReduce(pyramidReduce(peaks(48))) + 7;
%! v = P(:);
%! n = numel(v);
%! pixel = (0:n - 1)';
%! dr = repmat(mod(pixel, 12), 1, n) - repmat(mod(pixel, 12)', n, 1);
%! dc = repmat(floor(pixel / 12), 1, n) - repmat(floor(pixel / 12)', n, 1);
%! W = exp(-(dr .^ 2 + dc .^ 2) / 8);
%! names = {'W v(r)', 'W |v(r) - v(c)|', 'W |log(v(r) / v(c))|', ...
%!          'log10(W / (|v(r) - v(c)| + 1e-12))'};
%! figure('Position', [100 100 900 760]);
%! for mode = 1:4
%!   R = pairwiseWeights(v, W, zeros(n), mode);
%!   if mode == 4
%!     R = log10(R);
%!   end
%!   subplot(2, 2, mode);
%!   imagesc(R);
%!   axis image;
%!   colorbar;
%!   title(sprintf('mode %d: %s', mode, names{mode}));
%!   fprintf('mode %d: %s from %.4g to %.4g\n', mode, names{mode}, min(R(:)), max(R(:)));
%! end
