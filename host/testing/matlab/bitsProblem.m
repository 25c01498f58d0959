function problem = bitsProblem(actual, expected, what)
%BITSPROBLEM  '' when ACTUAL is a real double array of EXPECTED's size and bits.
%   PROBLEM = BITSPROBLEM(ACTUAL, EXPECTED, WHAT) compares typecast(...,
%   'uint64') of both, so the signs of zeros and the payloads and signs of
%   NaNs count; otherwise PROBLEM is a text naming WHAT and what differs.
%   The one bit comparison of the MATLAB and Octave tests: assertBits raises
%   it, the bad-input matrix reports it. Runs in MATLAB and Octave.
  if nargin < 3
    what = 'result';
  end
  problem = '';
  if ~isa(actual, 'double') || ~isreal(actual)
    problem = sprintf('%s is a %s array; expected a real double array', what, class(actual));
  elseif ~isequal(size(actual), size(expected))
    problem = sprintf('%s is %s; expected %s', what, mat2str(size(actual)), ...
                      mat2str(size(expected)));
  else
    a = typecast(full(actual(:)), 'uint64');
    e = typecast(double(full(expected(:))), 'uint64');
    k = find(a ~= e, 1);
    if ~isempty(k)
      problem = sprintf('%s: element %d is %.17g (0x%s); expected %.17g (0x%s)', what, k, ...
                        actual(k), dec2hex(a(k)), expected(k), dec2hex(e(k)));
    end
  end
end
