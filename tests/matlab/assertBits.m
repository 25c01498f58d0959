function assertBits(actual, expected, what)
%ASSERTBITS  Fail unless two double arrays have the same size and the same bits.
%   ASSERTBITS(ACTUAL, EXPECTED, WHAT) compares typecast(..., 'uint64') of
%   both, so the signs of zeros and the payloads and signs of NaNs count.
%   WHAT names the result in the message. Every bit counts, a NaN's too: the
%   suite makes each expected NaN from its bits (typecast, 0/0 for the
%   processor's default NaN, or the rules of the module written out in the
%   ref*.m loops, which carry a NaN by assignment), never by the host's
%   arithmetic on a NaN, whose bit pattern MATLAB does not promise to keep.
  if nargin < 3
    what = 'result';
  end
  assert(isa(actual, 'double') && isreal(actual), ...
         '%s is a %s array; expected a real double array', what, class(actual));
  assert(isequal(size(actual), size(expected)), '%s is %s; expected %s', what, ...
         mat2str(size(actual)), mat2str(size(expected)));
  a = typecast(actual(:), 'uint64');
  e = typecast(double(expected(:)), 'uint64');
  k = find(a ~= e, 1);
  if ~isempty(k)
    error('assertBits:differs', '%s: element %d is %.17g (0x%s); expected %.17g (0x%s)', ...
          what, k, actual(k), dec2hex(a(k)), expected(k), dec2hex(e(k)));
  end
end
