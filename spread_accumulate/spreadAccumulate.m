%SPREADACCUMULATE  Split values into equal shares over target positions and sum them.
%   S = spreadAccumulate(v, T, L) returns the L x 1 vector S that starts at
%   zero and receives, for every row i of the target table T whose count
%   d = fix(T(i, 2)) is at least 1, the share v(i) / d (a true division) at
%   each of the d positions fix(T(i, 3)) .. fix(T(i, d + 2)). Positions
%   count from 0: position 0 is S(1). A position named twice receives the
%   share twice. Shares are added one at a time, rows in increasing order and
%   each row's targets from left to right, so S is the same to the last bit
%   on every run.
%
%   Column 1 of T is not read. Rows whose count is below 1 (0, negative,
%   fractional below 1, NaN, +-Inf, or 2^31 and beyond) are skipped without
%   reading their value or targets, and columns past a row's d + 2 are not
%   read. Counts, positions and L are truncated toward zero: a count of 2.7
%   uses two targets, a position of 3.9 is position 3 and -0.5 is position 0.
%   NaN or infinite values spread NaN or infinite shares.
%   Where two NaN shares meet in S(t), the NaN that reached S(t) first (in
%   the order of the additions above) is kept, sign and payload, on every
%   platform; Octave's own scalar a + b keeps b's NaN instead.
%
%   Input:
%     v  real, full double column vector of M values (its row count is M;
%        only v(1:M) is read, and only for rows that are counted).
%     T  real, full double table read with M rows, column-major: element
%        (i, c) is T(i + (c - 1) * M) whatever shape T has. A counted row
%        needs columns up to d + 2.
%     L  real double; element 1 gives the length, truncated toward zero. It
%        must be finite and its truncation in 0 .. 2^31 - 1.
%   Output:
%     S  L x 1 double column vector.
%
%   Errors (identifier: cause); every one is raised before S is created:
%     spreadAccumulate:tooManyOutputs   more than one result asked for
%     spreadAccumulate:tooManyInputs    more than three arguments
%     spreadAccumulate:notEnoughInputs  fewer than three arguments
%     spreadAccumulate:notRealDouble    an argument that is not a real, full
%                                       double array
%     spreadAccumulate:emptyArgument    L is empty
%     spreadAccumulate:badLength        L is NaN, infinite, or truncates below
%                                       0 or to 2^31 or more
%     spreadAccumulate:tooShort         T has no count column for every row,
%                                       a counted row's targets lie beyond
%                                       the elements of T, or a counted row
%                                       has no value in v
%     spreadAccumulate:tooLarge         v has 2^31 or more elements (or rows),
%                                       or a table element that is read lies
%                                       at index 2^31 or beyond
%     spreadAccumulate:badPosition      a target of a counted row does not
%                                       truncate to 0 .. L - 1 (the message
%                                       names the row and target, from 1)
%
%   Example:
%     P = pyramidReduce(peaks(24));    % a 12 x 12 pyramid level
%     v = P(:);
%     n = numel(v);
%     T = [zeros(n, 1), 2 * ones(n, 1), (0:n - 1)', mod(1:n, n)'];  % half to itself, half to the next pixel
%     S = spreadAccumulate(v, T, n);   % n x 1
%     abs(sum(S) - sum(v)) < 1e-12     % true: the total is kept
%
%   See also accumarray, packMapStack.

%!assert (spreadAccumulate ([6; 4], [NaN 3 0 2 2; NaN 1 2 0 0], 4), [2; 0; 8; 0])
%!test
%! ## Counts and positions truncate toward zero; a row counted below 1 is
%! ## skipped without reading its targets (99 would lie outside S).
%! T = [0 2.7 3.9 -0.5 99; 0 0.5 99 99 99; 0 NaN 99 99 99];
%! assert (spreadAccumulate ([10; 1; 1], T, 4), [5; 0; 0; 5]);
%! ## A position named twice receives the share twice.
%! assert (spreadAccumulate ([1; 2], [0 1 0 0; 0 2 0 0], 2), [3; 0]);
%! assert (spreadAccumulate (zeros (0, 1), zeros (0, 3), 0), zeros (0, 1));
%!error id=spreadAccumulate:notEnoughInputs spreadAccumulate (1, [0 1 0])
%!error id=spreadAccumulate:notRealDouble spreadAccumulate (1, int8 ([0 1 0]), 1)
%!error id=spreadAccumulate:emptyArgument spreadAccumulate (1, [0 1 0], [])
%!error id=spreadAccumulate:badLength spreadAccumulate (1, [0 1 0], -1)
%!error id=spreadAccumulate:badLength spreadAccumulate (1, [0 1 0], NaN)
%!error id=spreadAccumulate:badPosition spreadAccumulate (1, [0 1 4], 4)
%!error id=spreadAccumulate:tooShort spreadAccumulate (1, [0 2 0], 4)
%!error id=spreadAccumulate:tooManyInputs spreadAccumulate (1, [0 1 0], 1, 1)
%!error id=spreadAccumulate:tooManyOutputs [S, X] = spreadAccumulate (1, [0 1 0], 1)
%!demo
%! % Every pixel of a picture splits its value into five equal shares: one
%! % for itself and one for each of its four neighbours (the edge pixels
%! % keep the shares that would fall outside). Five passes blur the picture
%! % and keep its total.
%! [x, y] = meshgrid(0:79, 0:59);
%! P = double(abs(x - 40) < 20 & abs(y - 30) < 15) + 0.5 * double((x - 15) .^ 2 + (y - 45) .^ 2 < 40);
%! [h, w] = size(P);
%! [r, c] = ndgrid(0:h - 1, 0:w - 1);
%! r = r(:);
%! c = c(:);
%! at = @(rr, cc) rr + h * cc;           % the 0-based position of pixel (rr, cc)
%! T = [zeros(h * w, 1), 5 * ones(h * w, 1), at(r, c), at(max(r - 1, 0), c), ...
%!      at(min(r + 1, h - 1), c), at(r, max(c - 1, 0)), at(r, min(c + 1, w - 1))];
%! S = P(:);
%! for pass = 1:5
%!   S = spreadAccumulate(S, T, h * w);
%! end
%! S = reshape(S, h, w);
%! fprintf('total before %.6f, after %.6f\n', sum(P(:)), sum(S(:)));
%! figure('Position', [100 100 900 380]);
%! subplot(1, 2, 1);
%! imagesc(P, [0 1]);
%! axis image;
%! colorbar;
%! title('P');
%! subplot(1, 2, 2);
%! imagesc(S, [0 1]);
%! axis image;
%! colorbar;
%! title('five passes of spreadAccumulate');
