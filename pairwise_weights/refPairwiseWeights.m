function R = refPairwiseWeights(v, W, R, mode)
%REFPAIRWISEWEIGHTS  pairwiseWeights written out as literal loops, for the tests.
%   N is the number of rows of v; W and R are read as N x N in storage order
%   and elements of R from N*N on are left as they are. mode is truncated
%   toward zero; a value that selects none of 1 to 4 writes nothing. Each
%   element is computed from W(k), v(r) and v(c) and stored before the next.
%   A NaN's sign and payload are what the module defines, and the loops
%   make them by the bits, never by the host's arithmetic on a NaN (MATLAB
%   does not promise to keep the bit pattern of a NaN other than its
%   default one through its arithmetic): an operation with a NaN operand
%   gives that NaN (the first one when both are), as the processor does;
%   myabs flips the sign bit; the log of a negative number, an operation
%   on no NaN, is the processor's default NaN, made as 0/0.
  N = size(v, 1);
  if N == 0 || ~isfinite(mode(1))
    return;
  end
  mode = fix(mode(1));
  if ~any(mode == [1 2 3 4])
    return;
  end
  for c = 1:N
    for r = 1:N
      k = r + (c - 1) * N;
      switch mode
        case 1
          R(k) = op(@times, W(k), v(r));
        case 2
          R(k) = op(@times, W(k), myabs(op(@minus, v(r), v(c))));
        case 3
          R(k) = op(@times, W(k), myabs(clog(op(@rdivide, v(r), v(c)))));
        case 4
          R(k) = op(@rdivide, W(k), op(@plus, myabs(op(@minus, v(r), v(c))), 1e-12));
      end
    end
  end
end

function y = myabs(x)
% x when 0 <= x, otherwise x with its sign bit flipped: -0 stays -0, and a
% NaN has its sign flipped (written on the bits, whatever the host's unary
% minus does with a NaN).
  if 0 <= x
    y = x;
  else
    y = typecast(bitxor(typecast(x, 'uint64'), bitshift(uint64(1), 63)), 'double');
  end
end

function y = op(f, a, b)
% f(a, b), one of + - * /; a NaN operand is the result, bit for bit (a when
% both are NaN).
  if isnan(a)
    y = a;
  elseif isnan(b)
    y = b;
  else
    y = f(a, b);
  end
end

function y = clog(q)
% log as the modules compute it on every platform: a NaN argument is the
% result; for q < 0 the NaN of the invalid operation, the processor's
% default NaN (the host's log would give a complex number there).
  if isnan(q)
    y = q;
  elseif q < 0
    zero = 0;
    y = zero / zero;
  else
    y = log(q);
  end
end
