function assertBits(actual, expected, what)
%ASSERTBITS  Fail unless two double arrays have the same size and the same bits.
%   ASSERTBITS(ACTUAL, EXPECTED, WHAT) raises assertBits:differs with the
%   text of bitsProblem: the signs of zeros and the payloads and signs of
%   NaNs count. WHAT names the result in the message.
  if nargin < 3
    what = 'result';
  end
  problem = bitsProblem(actual, expected, what);
  if ~isempty(problem)
    error('assertBits:differs', '%s', problem);
  end
end
